// Reading the resource tables.
#include "framework/Resources.h"

QString CResourceTables::LoadString(unsigned nID) const
{
    // The first entry with the number wins, so a duplicate further down the table is never
    // reached.
    for (const SStringEntry& entry : m_strings) {
        if (entry.nID == nID)
            return QString::fromUtf8(entry.pszText);
    }
    return QString();
}

QString CResourceTables::CommandPrompt(unsigned nID) const
{
    return LoadString(nID).section(QLatin1Char('\n'), 0, 0);
}

QString CResourceTables::CommandToolTip(unsigned nID) const
{
    return LoadString(nID).section(QLatin1Char('\n'), 1, 1);
}

QString CResourceTables::GetDocString(unsigned nIDResource, EDocString eIndex) const
{
    // The enum value is the field index: FilterName (3) takes the text between the third and
    // fourth line breaks, and a missing field gives an empty string.
    return LoadString(nIDResource)
        .section(QLatin1Char('\n'), static_cast<int>(eIndex), static_cast<int>(eIndex));
}

QString UntitledTitle()
{
    return QStringLiteral("Untitled");
}
