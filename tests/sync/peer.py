# The other device in the sync tests: Python's caldav client adding, editing, deleting and listing
# events. Usage: peer.py URL USER PASSWORD COMMAND ARGS...; prints JSON for "list" and "mkcal".
import datetime
import json
import sys

import caldav


def when(text):
    return datetime.datetime.strptime(text, "%Y%m%dT%H%M%S")


def event_text(uid, summary, start, rule):
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//peer//test//EN", "BEGIN:VEVENT",
             "UID:" + uid, "DTSTAMP:20260101T000000Z", "DTSTART:" + start, "SUMMARY:" + summary]
    if rule:
        lines.append("RRULE:" + rule)
    lines += ["END:VEVENT", "END:VCALENDAR", ""]
    return "\r\n".join(lines)


def main():
    url, user, password, command = sys.argv[1:5]
    args = sys.argv[5:]
    # The servers of the tests make their own certificates, on this machine.
    client = caldav.DAVClient(url=url, username=user or None, password=password or None, ssl_verify_cert=False)
    if command == "mkcal":
        principal = client.principal()
        calendar = principal.make_calendar(name=args[0], cal_id=args[0], supported_calendar_component_set=["VEVENT"])
        print(json.dumps({"url": str(calendar.url)}))
        return
    calendar = caldav.Calendar(client=client, url=url)
    if command == "add":
        calendar.save_event(event_text(args[0], args[1], args[2], args[3] if len(args) > 3 else ""))
    elif command == "edit":
        event = calendar.event_by_uid(args[0])
        event.data = event_text(args[0], args[1], args[2], "")
        event.save()
    elif command == "delete":
        calendar.event_by_uid(args[0]).delete()
    elif command == "upload":
        # count events, one request each, as a client that knows no other way does.
        count = int(args[0])
        for i in range(count):
            start = datetime.datetime(2027, 1, 1, 8, 0) + datetime.timedelta(minutes=30 * i)
            calendar.save_event(event_text("peer-%d" % i, "peer %d" % i, start.strftime("%Y%m%dT%H%M%S"), ""))
    elif command == "clear":
        for event in calendar.events():
            event.delete()
    elif command == "list":
        out = []
        for event in calendar.events():
            component = event.icalendar_instance.walk("VEVENT")[0]
            start = component.get("DTSTART").dt
            out.append({"uid": str(component.get("UID")), "summary": str(component.get("SUMMARY")),
                        "start": start.strftime("%Y%m%dT%H%M%S"), "href": str(event.url)})
        print(json.dumps(out))
    else:
        raise SystemExit("unknown command " + command)


main()
