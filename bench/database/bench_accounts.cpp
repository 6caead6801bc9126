/*
 * Times a password check and the preparation of the data store. The check through
 * db::verify_password stands beside a bare key derivation, so the gap between them is what the
 * store adds. The preparation is timed in a new home on each pass, then over a home already
 * prepared. Both of these move the data store's home root, a setting that outlives the benchmark,
 * and set it again after their loop.
 */
#include "database/database.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <optional>

namespace {

void BM_verify_password(benchmark::State& state) {
    // Hashed once before the loop: only the check is timed, with the password that matches.
    const auto [digest, salt] = db::hash_password(QStringLiteral("mot de passe"));
    for (auto _ : state)
        benchmark::DoNotOptimize(db::verify_password(QStringLiteral("mot de passe"), digest, salt));
}
BENCHMARK(BM_verify_password)->Unit(benchmark::kMillisecond);

// The floor: OpenSSL's PBKDF2 alone on the same inputs.
void BM_verify_password_floor(benchmark::State& state) {
    const QByteArray password = QByteArrayLiteral("mot de passe");
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef0123456789abcdef");
    unsigned char out[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), 100000, EVP_sha256(), 32, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_verify_password_floor)->Unit(benchmark::kMillisecond);

void BM_init_database_fresh(benchmark::State& state) {
    // The previous home is removed while the clock is paused, so only the
    // preparation itself is measured.
    std::optional<QTemporaryDir> home;
    for (auto _ : state) {
        state.PauseTiming();
        home.reset();
        home.emplace();
        db::set_home_root(home->path());
        state.ResumeTiming();
        db::init_database();
    }
    db::set_home_root(QString());
}
BENCHMARK(BM_init_database_fresh)->Unit(benchmark::kMillisecond);

void BM_init_database_again(benchmark::State& state) {
    QTemporaryDir home;
    db::set_home_root(home.path());
    // This unmeasured call creates the database, so the first timed pass already finds it
    // prepared.
    db::init_database();
    for (auto _ : state)
        db::init_database();
    db::set_home_root(QString());
}
BENCHMARK(BM_init_database_again)->Unit(benchmark::kMillisecond);

} // namespace
