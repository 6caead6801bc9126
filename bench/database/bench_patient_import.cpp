// The import of a 5,000-patient CSV file into the large practice, in one
// transaction. Target: under 1 s.
#include "database/database.h"
#include "support/practice_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_import_patients_csv(benchmark::State& state) {
    bench::FreshPractice practice;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("patients.csv"));
    {
        QByteArray csv = "\xEF\xBB\xBFnom;prenom;date_naissance;sexe;telephone;adresse;ville;wilaya\r\n";
        for (int i = 0; i < 5000; ++i)
            csv += "Importe" + QByteArray::number(i) + ";Patient;12/03/1980;Masculin;0550 12 34 " +
                   QByteArray::number(i % 100) + ";" + QByteArray::number(i % 200) +
                   " rue des Freres;Oran;31 - Oran\r\n";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(csv);
    }
    int inserted = 0;
    for (auto _ : state) {
        // Each import starts from the practice as generated, not from the
        // thousands of patients the previous one added.
        state.PauseTiming();
        practice.renew();
        state.ResumeTiming();
        inserted = db::import_patients_csv(path).inserted;
    }
    state.SetLabel("rows " + std::to_string(inserted) + ", target < 1 s");
}
BENCHMARK(BM_import_patients_csv)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
