/*
 * Reads multistatus answers into plain structs and writes the request bodies. Reading goes down
 * one level per function, from read_multistatus through read_response and read_propstat to
 * read_prop, all moving the same stream reader forward. Each of them starts on an element's start
 * tag and must leave the reader on that element's end tag, or the caller's loop would lose its
 * place. A parse error ends all the loops and is looked at once, at the end of read_multistatus.
 * The body writers share document, which sets up the root and the namespaces.
 */
#include "caldav_xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace davudor {

namespace {

const QString DAV = QStringLiteral("DAV:");
const QString CALDAV = QStringLiteral("urn:ietf:params:xml:ns:caldav");

// Compares the namespace URI and not the prefix, so a server may write D:href, or href under a
// default namespace, and both match.
bool is(const QXmlStreamReader& xml, const QString& ns, const char* name)
{
    return xml.namespaceUri() == ns && xml.name() == QLatin1String(name);
}

// The code of a status line such as "HTTP/1.1 404 Not Found"; 0 when it has none.
int status_code(const QString& line)
{
    // simplified folds runs of blanks, so the code is the second part: "HTTP/1.1 404 Not Found"
    // gives 404. A second part that is no number gives 0.
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// The text of the first <href> inside the current element, which the reader leaves at its end.
QString inner_href(QXmlStreamReader& xml)
{
    QString href;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Both branches consume the child up to its end tag, so an end tag met by this loop
            // can only be that of the element around it. An empty href does not count as found,
            // and a later one may still fill it.
            if (is(xml, DAV, "href") && href.isEmpty())
                href = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else
                xml.skipCurrentElement();
        } else if (token == QXmlStreamReader::EndElement) {
            break;
        }
    }
    return href;
}

// Reads one <prop> into the response.
void read_prop(QXmlStreamReader& xml, dav_response& r)
{
    // IncludeChildElements matters in these reads: by default readElementText raises an error on a
    // nested element, and one odd property would then cost the whole answer.
    while (xml.readNextStartElement()) {
        if (is(xml, DAV, "getetag")) {
            r.etag = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (is(xml, CALDAV, "calendar-data")) {
            // Not trimmed, unlike the other texts: the calendar data is handed on as the XML gave
            // it, in UTF-8.
            r.calendar_data = xml.readElementText(QXmlStreamReader::IncludeChildElements).toUtf8();
        } else if (is(xml, DAV, "displayname")) {
            r.display_name = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (is(xml, DAV, "current-user-principal")) {
            r.principal = inner_href(xml);
        } else if (is(xml, CALDAV, "calendar-home-set")) {
            r.calendar_home = inner_href(xml);
        } else if (is(xml, DAV, "sync-token")) {
            r.sync_token = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (is(xml, DAV, "resourcetype")) {
            while (xml.readNextStartElement()) {
                if (is(xml, CALDAV, "calendar"))
                    r.is_calendar = true;
                // Needed after a match too: it moves to the child's end tag, so that the loop goes
                // on to the next child and stops at the end of resourcetype.
                xml.skipCurrentElement();
            }
        } else if (is(xml, CALDAV, "supported-calendar-component-set")) {
            // Set even when VEVENT is not in the list, so a caller can tell a calendar for VTODO
            // alone (listed, no events) from a server that gave no list.
            r.components_listed = true;
            while (xml.readNextStartElement()) {
                if (is(xml, CALDAV, "comp")
                    && xml.attributes().value(QStringLiteral("name")).compare(QLatin1String("VEVENT"), Qt::CaseInsensitive)
                        == 0)
                    r.holds_events = true;
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

void read_propstat(QXmlStreamReader& xml, dav_response& r)
{
    // The status may come after the prop it applies to, so the properties wait here until the
    // whole propstat is read. A 404 block that names an empty displayname then leaves r untouched,
    // and so does a block without a status, which stays at 0.
    dav_response found;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (is(xml, DAV, "prop"))
            read_prop(xml, found);
        else if (is(xml, DAV, "status"))
            status = status_code(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        else
            xml.skipCurrentElement();
    }
    if (status < 200 || status > 299)
        return;
    // A response may hold several propstat blocks. Only values that were found are copied, so a
    // later block does not blank what an earlier one gave; the flags below are joined with "or"
    // for the same reason.
    if (!found.etag.isEmpty())
        r.etag = found.etag;
    if (!found.calendar_data.isEmpty())
        r.calendar_data = found.calendar_data;
    if (!found.display_name.isEmpty())
        r.display_name = found.display_name;
    if (!found.principal.isEmpty())
        r.principal = found.principal;
    if (!found.calendar_home.isEmpty())
        r.calendar_home = found.calendar_home;
    if (!found.sync_token.isEmpty())
        r.sync_token = found.sync_token;
    r.is_calendar = r.is_calendar || found.is_calendar;
    r.components_listed = r.components_listed || found.components_listed;
    r.holds_events = r.holds_events || found.holds_events;
}

dav_response read_response(QXmlStreamReader& xml)
{
    dav_response r;
    while (xml.readNextStartElement()) {
        if (is(xml, DAV, "href") && r.href.isEmpty())
            r.href = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (is(xml, DAV, "status"))
            r.status = status_code(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        else if (is(xml, DAV, "propstat"))
            read_propstat(xml, r);
        else
            xml.skipCurrentElement();
    }
    return r;
}

void write_property(QXmlStreamWriter& xml, dav_property p)
{
    // There is no default branch: a new dav_property without a case here would be left out of the
    // request.
    switch (p) {
    case dav_property::current_user_principal: xml.writeEmptyElement(DAV, QStringLiteral("current-user-principal")); break;
    case dav_property::calendar_home_set: xml.writeEmptyElement(CALDAV, QStringLiteral("calendar-home-set")); break;
    case dav_property::resource_type: xml.writeEmptyElement(DAV, QStringLiteral("resourcetype")); break;
    case dav_property::display_name: xml.writeEmptyElement(DAV, QStringLiteral("displayname")); break;
    case dav_property::supported_components:
        xml.writeEmptyElement(CALDAV, QStringLiteral("supported-calendar-component-set"));
        break;
    case dav_property::etag: xml.writeEmptyElement(DAV, QStringLiteral("getetag")); break;
    case dav_property::sync_token: xml.writeEmptyElement(DAV, QStringLiteral("sync-token")); break;
    }
}

// A document whose root element is name in ns, with the namespaces the program uses declared.
template <typename Body> QByteArray document(const QString& ns, const char* name, Body body)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    // Both declarations come before the root's start tag, so they are written on the root, and the
    // elements inside use the prefixes d and c.
    xml.writeNamespace(DAV, QStringLiteral("d"));
    xml.writeNamespace(CALDAV, QStringLiteral("c"));
    xml.writeStartElement(ns, QString::fromLatin1(name));
    body(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace

multistatus read_multistatus(const QByteArray& body)
{
    multistatus result;
    QXmlStreamReader xml(body);
    // An empty or broken body gives the parser's own words; well-formed XML with another root,
    // such as an HTML page, gives "not a multistatus".
    if (!xml.readNextStartElement() || !is(xml, DAV, "multistatus")) {
        result.error = xml.hasError() ? xml.errorString() : QStringLiteral("not a multistatus");
        return result;
    }
    while (xml.readNextStartElement()) {
        if (is(xml, DAV, "response"))
            result.responses.push_back(read_response(xml));
        else if (is(xml, DAV, "sync-token"))
            result.sync_token = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else
            xml.skipCurrentElement();
    }
    // Nothing may follow the root but the end of the document.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    // A body cut off halfway has already filled some responses. They are dropped, so that a
    // partial list is not taken for the full one. sync_token may keep what was read, so ok has to
    // be tested first.
    if (xml.hasError()) {
        result.responses.clear();
        result.error = xml.errorString();
        return result;
    }
    result.ok = true;
    return result;
}

QByteArray propfind_body(const std::vector<dav_property>& properties)
{
    return document(DAV, "propfind", [&](QXmlStreamWriter& xml) {
        xml.writeStartElement(DAV, QStringLiteral("prop"));
        for (const dav_property p : properties)
            write_property(xml, p);
        xml.writeEndElement();
    });
}

QByteArray sync_collection_body(const QString& token)
{
    return document(DAV, "sync-collection", [&](QXmlStreamWriter& xml) {
        xml.writeTextElement(DAV, QStringLiteral("sync-token"), token);
        // Level 1 asks for the collection's direct members only. Just their ETags are requested;
        // multiget_body is the request that brings the data.
        xml.writeTextElement(DAV, QStringLiteral("sync-level"), QStringLiteral("1"));
        xml.writeStartElement(DAV, QStringLiteral("prop"));
        xml.writeEmptyElement(DAV, QStringLiteral("getetag"));
        xml.writeEndElement();
    });
}

QByteArray multiget_body(const QStringList& hrefs)
{
    return document(CALDAV, "calendar-multiget", [&](QXmlStreamWriter& xml) {
        xml.writeStartElement(DAV, QStringLiteral("prop"));
        xml.writeEmptyElement(DAV, QStringLiteral("getetag"));
        xml.writeEmptyElement(CALDAV, QStringLiteral("calendar-data"));
        xml.writeEndElement();
        // The writer escapes XML characters such as & but does no percent-encoding, so each href
        // has to come already encoded, as dav_response holds it.
        for (const QString& href : hrefs)
            xml.writeTextElement(DAV, QStringLiteral("href"), href);
    });
}

} // namespace davudor
