/*
 * Holds the application's resource tables in one store and answers lookups by number.
 * AfxSetResources copies the tables in, indexes the strings in a hash map and installs
 * lookupString as the string lookup; the other kinds are searched in sequence. The pointers to
 * table entries lead into the store, so they must not be kept across a later AfxSetResources or
 * AfxClearResources.
 */
#include "AfxResource.h"

#include "AfxStringTable.h"

#include <unordered_map>

namespace {

struct ResourceStore {
    AFX_RESOURCES tables;
    std::unordered_map<UINT, LPCWSTR> strings;
};

// Function-local, so a lookup from another translation unit's static
// initialiser never meets an unconstructed store.
ResourceStore& store()
{
    static ResourceStore s;
    return s;
}

const WCHAR* lookupString(UINT id)
{
    return AfxFindString(id);
}

// Returns the first match, so of duplicate identifiers the earlier entry wins, as with strings.
template <typename T>
const T* findById(const std::vector<T>& items, UINT id)
{
    for (const T& item : items)
        if (item.nID == id)
            return &item;
    return nullptr;
}

} // namespace

void AfxSetResources(const AFX_RESOURCES& resources)
{
    ResourceStore& s = store();
    s.tables = resources;
    // Needed before refilling: emplace leaves existing entries alone, so old texts would otherwise
    // win over new ones.
    s.strings.clear();
    for (const AFX_STRING& entry : s.tables.strings)
        if (entry.lpszText)
            s.strings.emplace(entry.nID, entry.lpszText); // the first entry of an identifier wins
    AfxSetStringLookup(&lookupString);
}

void AfxClearResources()
{
    ResourceStore& s = store();
    s.tables = AFX_RESOURCES{};
    s.strings.clear();
    AfxSetStringLookup(nullptr);
}

const AFX_MENU* AfxFindMenu(UINT nID)
{
    return findById(store().tables.menus, nID);
}

const AFX_ACCELTABLE* AfxFindAccelTable(UINT nID)
{
    return findById(store().tables.accelerators, nID);
}

LPCWSTR AfxFindString(UINT nID)
{
    const auto& strings = store().strings;
    auto it = strings.find(nID);
    return it == strings.end() ? nullptr : it->second;
}

const AFX_TOOLBAR* AfxFindToolBar(UINT nID)
{
    return findById(store().tables.toolbars, nID);
}

const AFX_ICON* AfxFirstIcon()
{
    const AFX_ICON* first = nullptr;
    // The strict comparison keeps the earlier icon on a tie.
    for (const AFX_ICON& icon : store().tables.icons)
        if (!first || icon.nID < first->nID)
            first = &icon;
    return first;
}

const AFX_ICON* AfxFindIcon(UINT nID)
{
    return findById(store().tables.icons, nID);
}

const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT nID)
{
    return findById(store().tables.dialogs, nID);
}

const AFX_VERSIONINFO& AfxGetVersionInfo()
{
    return store().tables.version;
}
