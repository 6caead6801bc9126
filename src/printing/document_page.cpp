#include "printing/document_page.h"

#include <QStringList>

namespace printing {

QString document_stationery_path(const Settings& settings) {
    // Paper that already carries the stationery shows no image: it is not read.
    if (setting(settings, QStringLiteral("document_preprinted"), QStringLiteral("0")) == QLatin1String("1"))
        return QString();
    return setting(settings, QStringLiteral("document_template_path"));
}

QString document_page(const Settings& settings, const QString& title, const QString& content,
                      const Stationery& stationery) {
    const int size = whole_number_setting(settings, QStringLiteral("document_font_size"), 11,
                                          QStringLiteral("Taille police"));
    const int title_y = whole_number_setting(settings, QStringLiteral("document_title_y"), 80,
                                             QStringLiteral("Position titre"));
    const int content_y = whole_number_setting(settings, QStringLiteral("document_content_y"), 140,
                                               QStringLiteral("Position contenu"));
    const int margin = whole_number_setting(settings, QStringLiteral("document_margin_x"), 60,
                                            QStringLiteral("Marge laterale"));
    const int spacing = whole_number_setting(settings, QStringLiteral("document_line_spacing"), 5,
                                             QStringLiteral("Interligne"));
    const int margin_bottom = whole_number_setting(settings, QStringLiteral("document_margin_bottom"), 50,
                                                   QStringLiteral("Marge basse"));
    const QString colour =
        css_color(setting(settings, QStringLiteral("document_text_color"), QStringLiteral("Noir")));
    const QString font =
        font_family(setting(settings, QStringLiteral("document_font_name"), QStringLiteral("Arial")));
    const QString background = background_declarations(
        setting(settings, QStringLiteral("document_template_path")),
        setting(settings, QStringLiteral("document_preprinted"), QStringLiteral("0")), stationery);

    QString style =
        paper_rule(setting(settings, QStringLiteral("document_paper_size"), QStringLiteral("A4")),
                   setting(settings, QStringLiteral("document_orientation"), QStringLiteral("Portrait")));
    // The background holds the whole stationery image: appended, not
    // formatted in, so that it is copied once.
    style.reserve(style.size() + background.size() + 1000);
    style +=
        QStringLiteral("body { margin: 0; padding: 0; font-family: '%1', Arial, sans-serif; font-size: %2px;"
                       " color: %3; position: relative; width: 100%; min-height: 100vh; }\n")
            .arg(font, QString::number(size), colour);
    // A fixed layer is printed on every page, where the body's background
    // would cover the first page only.
    if (!background.isEmpty()) {
        style += QLatin1String(
            ".stationery { position: fixed; left: 0; top: 0; width: 100%; height: 100%; z-index: -1;");
        style += background;
        style += QLatin1String(" }\n");
    }
    style += QStringLiteral(".doc-title { position: absolute; left: %1px; top: %2px; right: %1px;"
                            " font-size: %3px; font-weight: bold; text-transform: uppercase;"
                            " text-align: center; }\n")
                 .arg(QString::number(margin), QString::number(title_y), QString::number(size + 2));
    // The text top and the bottom margin are paddings cloned onto every
    // page the text runs over: a long text starts as low on the next pages
    // as on the first, and no page's text runs to the paper's edge, where
    // printers cannot print. The blanks of its lines are kept (the lab-test
    // request indents its items by three).
    style += QStringLiteral(".doc-content { position: absolute; left: %1px; top: 0; right: %1px;"
                            " padding-top: %2px; padding-bottom: %3px; box-decoration-break: clone; }\n")
                 .arg(QString::number(margin), QString::number(content_y), QString::number(margin_bottom));
    style += QStringLiteral(
                 ".doc-content p { margin: 0; padding: 0; line-height: %1px; white-space: pre-wrap; }\n")
                 .arg(QString::number(size + spacing + 4));

    QString paragraphs;
    for (const QString& line : content.split(QLatin1Char('\n'))) {
        QString text = line;
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        paragraphs += text.trimmed().isEmpty()
                          ? QStringLiteral("<p>&nbsp;</p>\n")
                          : QStringLiteral("<p>") + escape_html(text) + QStringLiteral("</p>\n");
    }
    const QString body =
        (background.isEmpty() ? QString() : QStringLiteral("<div class=\"stationery\"></div>\n")) +
        QStringLiteral("<div class=\"doc-title\">") + escape_html(title) +
        QStringLiteral("</div>\n<div class=\"doc-content\">\n") + paragraphs + QStringLiteral("</div>\n");
    return page_document(title.isEmpty() ? QStringLiteral("Document medical") : title, style, body);
}

} // namespace printing
