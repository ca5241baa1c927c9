/*
 * Turns a data folder into the path of a JSON file of its own and reads or writes the sync
 * settings there. Reading and writing both take the path from sync_settings_path, so they meet at
 * the same file as long as the folder has the same absolute path. Reading starts from default
 * settings and returns them as they are when the file cannot be read or holds no JSON object.
 */
#include "sync_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace davudor {

QString sync_settings_path(const QString& data_folder)
{
    QString home = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME counts as unset, since it would make the file depend on the
    // current directory.
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.config");
    const QByteArray folder = QDir(data_folder).absolutePath().toUtf8();
    // The first 32 hex digits stand for 16 bytes of the hash. Changing the hash, the cut or the
    // form of the folder's path would leave settings already kept under a name that is no longer
    // looked up.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(32));
    return home + QStringLiteral("/davudor/sync/") + name + QStringLiteral(".json");
}

sync_settings read_sync_settings(const QString& data_folder)
{
    sync_settings s;
    const read_outcome file = read_whole_file(sync_settings_path(data_folder));
    if (file.state != read_outcome::status::ok)
        return s;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray(file.bytes.data(), static_cast<qsizetype>(file.bytes.size())));
    if (!document.isObject())
        return s;
    const QJsonObject o = document.object();
    // A key that is missing or of another type gives an empty string or false, not a failure.
    s.address = o.value(QStringLiteral("address")).toString();
    s.calendar = QUrl(o.value(QStringLiteral("calendar")).toString());
    s.calendar_name = o.value(QStringLiteral("calendar_name")).toString();
    s.user = o.value(QStringLiteral("user")).toString();
    s.enabled = o.value(QStringLiteral("enabled")).toBool();
    s.trusted_certificate = o.value(QStringLiteral("trusted_certificate")).toString();
    s.trusted_host = o.value(QStringLiteral("trusted_host")).toString();
    return s;
}

write_outcome write_sync_settings(const QString& data_folder, const sync_settings& s)
{
    const QString path = sync_settings_path(data_folder);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QJsonObject o{{QStringLiteral("address"), s.address},
                        {QStringLiteral("calendar"), s.calendar.toString()},
                        {QStringLiteral("calendar_name"), s.calendar_name},
                        {QStringLiteral("user"), s.user},
                        {QStringLiteral("enabled"), s.enabled},
                        {QStringLiteral("trusted_certificate"), s.trusted_certificate},
                        {QStringLiteral("trusted_host"), s.trusted_host}};
    const QByteArray text = QJsonDocument(o).toJson();
    return replace_file(path, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

} // namespace davudor
