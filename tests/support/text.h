// Text as the tests write it: UTF-8 string literals.
#pragma once

#include <QString>

inline QString u(const char* s)
{
    return QString::fromUtf8(s);
}
