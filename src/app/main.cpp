#include "database/database.h"
#include "utils/constants.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    try {
        db::init_database();
        db::create_default_user();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
        return 1;
    }
    QMainWindow window;
    window.setWindowTitle(constants::APP_NAME + QStringLiteral(" v") + constants::APP_VERSION);
    window.resize(1200, 750);
    window.show();
    return app.exec();
}
