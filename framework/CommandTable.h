// A class's command map: each command id with its handler and, where it has one, its update
// handler. Running a command and answering whether the class handles it both come from the one
// table, so a command cannot be run without counting as handled (and enabled), or the reverse.
#pragma once

#include "framework/CmdUI.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <span>

template <class T> class CCommandTable
{
public:
    struct SEntry
    {
        UINT nID;
        void (T::*pfnHandler)();
        void (T::*pfnUpdate)(CCmdUI*) = nullptr; // none: enabled exactly while handled
    };

    // entries must outlive the table (a table is made once, from a static array).
    template <std::size_t N>
    constexpr explicit CCommandTable(const SEntry (&entries)[N]) : m_entries(entries)
    {}

    // Runs nID's handler on pTarget; false when the table has no entry for nID.
    bool Run(T* pTarget, UINT nID) const
    {
        const SEntry* pEntry = Find(nID);
        if (!pEntry)
            return false;
        (pTarget->*pEntry->pfnHandler)();
        return true;
    }

    // Runs nID's update handler on pTarget; false when it has none.
    bool Update(T* pTarget, UINT nID, CCmdUI* pCmdUI) const
    {
        const SEntry* pEntry = Find(nID);
        if (!pEntry || !pEntry->pfnUpdate)
            return false;
        (pTarget->*pEntry->pfnUpdate)(pCmdUI);
        return true;
    }

    bool Handles(UINT nID) const { return Find(nID) != nullptr; }

private:
    const SEntry* Find(UINT nID) const
    {
        for (const SEntry& entry : m_entries) {
            if (entry.nID == nID)
                return &entry;
        }
        return nullptr;
    }

    std::span<const SEntry> m_entries;
};
