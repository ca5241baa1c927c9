/*
 * Joins one generated line for each index below MAX_SCHEDULE. A line depends on its index and
 * pattern alone, so repeated calls give equal text.
 */
#include "full_schedule.h"

#include "schedule_store.h"

namespace {

std::string line(schedule_lines lines, int i)
{
    switch (lines) {
    case schedule_lines::plain:
        return "S 0,2002,1," + std::to_string(1 + i % 28) + ",9,0,x\r\n";
    case schedule_lines::numbered:
        return "S 0,2001,1,1,0,0,entry " + std::to_string(i) + "\r\n";
    case schedule_lines::varied:
        // Entry 37 gets alarm 0 (37 % 7 is 2), 2027-02-10, 13:37; days stop at 28, which each
        // month has.
        return "S " + std::to_string(i % 7 == 0 ? 1 : 0) + "," + std::to_string(1990 + i % 40) + ","
            + std::to_string(1 + i % 12) + "," + std::to_string(1 + i % 28) + "," + std::to_string(i % 24) + ","
            + std::to_string(i % 60) + ",予定 " + std::to_string(i) + " の内容\r\n";
    }
    return {};
}

} // namespace

std::string full_schedule(schedule_lines lines)
{
    std::string text;
    for (int i = 0; i < davudor::MAX_SCHEDULE; ++i)
        text += line(lines, i);
    return text;
}
