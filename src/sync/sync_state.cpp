/*
 * Keeps the state of a sync as compact JSON: the calendar's address, its token, the resources
 * written since, and each resource with its entries. Writing goes through sync_state_text and
 * reading through sync_state_from_text, which mirror each other key by key, so a new field needs a
 * place in both. Entries pass through the schedule file's own line writer and reader. Reading
 * gives a whole state or none.
 */
#include "sync_state.h"

#include "line_formats.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace davudor {

namespace {

// Long enough ago for an expansion to be renewed.
constexpr TDateTime OLD_EXPANSION = 1;

// An entry as its schedule line, in base64: the text keeps the schedule file's bytes whatever
// their character set.
QString entry_text(const schedule_item& item)
{
    const std::string line = write_schedule_line(item);
    return QString::fromLatin1(QByteArray(line.data(), static_cast<qsizetype>(line.size())).toBase64());
}

// The reverse of entry_text: takes off the frame of a schedule line and parses what is between.
// Empty when the frame or the line does not fit.
std::optional<schedule_item> entry_of(const QString& text)
{
    const QByteArray line = QByteArray::fromBase64(text.toLatin1());
    std::string_view view(line.constData(), static_cast<std::size_t>(line.size()));
    // The frame is "S " in front and CR LF behind, 4 bytes together. The size is tested first
    // because size() - 2 would wrap round on a shorter text. A line of 7 bytes leaves 3 for the
    // parser, from offset 2.
    if (view.size() < 4 || view.substr(0, 2) != "S " || view.substr(view.size() - 2) != "\r\n")
        return std::nullopt;
    const std::optional<schedule_line> read = read_schedule_line(view.substr(2, view.size() - 4));
    if (!read)
        return std::nullopt;
    // The item gets a string of its own, as the decoded bytes in line end with this call.
    return schedule_item{read->date_time, read->alarm, std::string(read->text)};
}

} // namespace

QString sync_state_path(const QString& data_folder, const QString& calendar)
{
    QString home = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/state");
    // The line feed keeps the two parts apart: without it, folder /a/b with calendar c and folder
    // /a with calendar /bc would both hash /a/bc and share a state.
    const QByteArray both = QDir(data_folder).absolutePath().toUtf8() + '\n' + calendar.toUtf8();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(both, QCryptographicHash::Sha256).toHex().left(32));
    return home + QStringLiteral("/davudor/sync/") + name + QStringLiteral(".json");
}

QByteArray sync_state_text(const sync_state& state)
{
    QJsonArray resources;
    for (const synced_resource& r : state.resources) {
        QJsonArray entries;
        for (const schedule_item& item : r.entries)
            entries.append(entry_text(item));
        QJsonObject resource{{QStringLiteral("href"), r.href},
                             {QStringLiteral("etag"), r.etag},
                             {QStringLiteral("entries"), entries}};
        // Zero is left out; the reader puts it back for a resource of at most one entry.
        if (r.expanded_at != 0)
            resource.insert(QStringLiteral("expanded_at"), r.expanded_at);
        resources.append(resource);
    }
    const QJsonObject root{{QStringLiteral("calendar"), state.calendar},
                           {QStringLiteral("sync_token"), state.sync_token},
                           {QStringLiteral("written_since_token"), QJsonArray::fromStringList(state.written_since_token)},
                           {QStringLiteral("resources"), resources}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<sync_state> sync_state_from_text(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Broken JSON and a root that is not an object are refused, while a missing key in the root
    // reads as empty.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    sync_state state;
    state.calendar = root.value(QStringLiteral("calendar")).toString();
    state.sync_token = root.value(QStringLiteral("sync_token")).toString();
    for (const QJsonValue href : root.value(QStringLiteral("written_since_token")).toArray())
        state.written_since_token << href.toString();
    for (const QJsonValue value : root.value(QStringLiteral("resources")).toArray()) {
        const QJsonObject o = value.toObject();
        synced_resource r;
        r.href = o.value(QStringLiteral("href")).toString();
        r.etag = o.value(QStringLiteral("etag")).toString();
        // One bad resource refuses the whole state: with it merely skipped, the rest would pass
        // for a complete record of the last sync. A value that is not an object ends here too,
        // since it reads as an empty object without an href.
        if (r.href.isEmpty())
            return std::nullopt;
        for (const QJsonValue entry : o.value(QStringLiteral("entries")).toArray()) {
            std::optional<schedule_item> item = entry_of(entry.toString());
            if (!item)
                return std::nullopt;
            r.entries.push_back(std::move(*item));
        }
        // A state written before expansions were dated: an event of several entries may recur, and
        // is expanded again at the next sync.
        r.expanded_at = o.value(QStringLiteral("expanded_at")).toDouble(r.entries.size() > 1 ? OLD_EXPANSION : 0);
        state.resources.push_back(std::move(r));
    }
    return state;
}

std::optional<sync_state> read_sync_state(const QString& path)
{
    const read_outcome file = read_whole_file(path);
    // A missing file and an unreadable one look the same to the caller.
    if (file.state != read_outcome::status::ok)
        return std::nullopt;
    return sync_state_from_text(QByteArray(file.bytes.data(), static_cast<qsizetype>(file.bytes.size())));
}

write_outcome write_sync_state(const QString& path, const sync_state& state)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray text = sync_state_text(state);
    // The view points into text, which has to live until replace_file returns.
    return replace_file(path, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

} // namespace davudor
