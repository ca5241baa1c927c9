// The password in the desktop's secret store, through the sync library as the program loads it:
// with a Secret Service (gnome-keyring on a private session bus, see with_secret_store.sh) it is
// kept and read back; without one, nothing is kept anywhere, and no file holds it.
#include "sync_service.h"

#include "temp_folder.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QLibrary>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#ifndef SYNC_LIBRARY
#error "the sync library's path is set by the build"
#endif

using namespace davudor;

namespace {

sync_service* load_service()
{
    static sync_service* service = [] {
        QLibrary library(QStringLiteral(SYNC_LIBRARY));
        const auto make = reinterpret_cast<make_sync_service_fn>(library.resolve(SYNC_LIBRARY_ENTRY));
        EXPECT_NE(make, nullptr) << library.errorString().toStdString();
        return make ? make(nullptr) : nullptr;
    }();
    return service;
}

bool store(const QString& key, const QString& password)
{
    std::optional<bool> stored;
    QEventLoop waiting;
    QTimer::singleShot(30000, &waiting, &QEventLoop::quit);
    load_service()->store_password(key, password, [&](bool ok) {
        stored = ok;
        waiting.quit();
    });
    if (!stored)
        waiting.exec();
    return stored.value_or(false);
}

std::optional<QString> read(const QString& key)
{
    std::optional<std::optional<QString>> read;
    QEventLoop waiting;
    QTimer::singleShot(30000, &waiting, &QEventLoop::quit);
    load_service()->read_password(key, [&](std::optional<QString> p) {
        read = p;
        waiting.quit();
    });
    if (!read)
        waiting.exec();
    return read.value_or(std::nullopt);
}

// Every file under the home folder, as text.
QString files_under(const QString& root)
{
    QString all;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

} // namespace

TEST(SyncSecret, KeptInTheStoreOrNowhere)
{
    ASSERT_NE(load_service(), nullptr);
    const QString key = password_key(QStringLiteral("alice"), QUrl(QStringLiteral("https://example.org/cal/")));
    const QString password = QStringLiteral("s3cret-パスワード");
    const bool with_store = qEnvironmentVariableIsSet("DAVUDOR_TEST_SECRET_STORE");
    if (with_store) {
        EXPECT_TRUE(store(key, password));
        EXPECT_EQ(read(key), password);
        EXPECT_EQ(read(key + QStringLiteral("-other")), std::nullopt);
    } else {
        EXPECT_FALSE(store(key, password));
        EXPECT_EQ(read(key), std::nullopt);
    }
    // Not in a file of QtKeychain's own (its plain-file fallback is off).
    EXPECT_FALSE(files_under(QString::fromLocal8Bit(qgetenv("HOME"))).contains(password));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
