// The iCalendar library's entry: what the program calls once it has loaded it.
#include "ical_library.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const davudor::ical_functions* davudor_ical_functions()
{
    static constexpr davudor::ical_functions functions{&davudor::export_ical, &davudor::read_ical_file};
    return &functions;
}
