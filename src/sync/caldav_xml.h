// The XML a CalDAV server and the program exchange (WebDAV's multistatus, PROPFIND and the
// calendar REPORTs), read and written with Qt's stream classes. No network here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace davudor {

// The properties the program asks a server for.
enum class dav_property {
    current_user_principal, // whose calendars these are
    calendar_home_set,      // where that user's calendars are
    resource_type,          // whether a collection is a calendar
    display_name,
    supported_components,   // the kinds of component a calendar holds (VEVENT, VTODO, …)
    etag,                   // the version of a resource
    sync_token,             // the version of a whole calendar, for sync-collection
};

// One <response> of a multistatus: a resource and the properties the server found for it.
struct dav_response {
    QString href;    // as the server wrote it: an absolute path, percent-encoded
    int status = 0;  // the response's own status when it has one (404: gone, in a sync report), else 0
    QString etag;    // with its quotes, as servers compare it
    QByteArray calendar_data;
    QString display_name;
    QString principal;     // current-user-principal's href
    QString calendar_home; // calendar-home-set's href
    QString sync_token;
    bool is_calendar = false;
    bool components_listed = false; // supported-calendar-component-set was given
    bool holds_events = false;      // and lists VEVENT
};

struct multistatus {
    bool ok = false;
    QString error;   // why the XML was not read
    std::vector<dav_response> responses;
    QString sync_token; // a sync report's new token
};

// Reads a 207 Multi-Status body. Properties under a propstat whose status is not 2xx are left
// out; XML that does not parse, or that is not a multistatus, gives ok false and a reason.
multistatus read_multistatus(const QByteArray& xml);

// A PROPFIND body asking for properties.
QByteArray propfind_body(const std::vector<dav_property>& properties);
// The sync-collection REPORT from a token (empty for the first), asking for ETags.
QByteArray sync_collection_body(const QString& token);
// The calendar-multiget REPORT for the resources at hrefs, asking for ETags and calendar data.
QByteArray multiget_body(const QStringList& hrefs);

} // namespace davudor
