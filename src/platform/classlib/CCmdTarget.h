// Objects that receive commands and messages through message maps: static
// tables of handlers, each chained to the base class's table.
#pragma once

#include "CObject.h"

class CCmdTarget;
class CCmdUI;

// Notification codes of command handling.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// What a handler receives; the thunk unpacks it for the handler's signature.
struct AFX_MSGCALL {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;     // command identifier (command entries)
    void* pExtra; // CCmdUI* for CN_UPDATE_COMMAND_UI
};
typedef LRESULT (*AFX_PMSG)(CCmdTarget* target, const AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // window message; WM_COMMAND (0x0111) for commands; 0 ends the table
    int nCode;     // CN_COMMAND or CN_UPDATE_COMMAND_UI for commands
    UINT nID;      // first command identifier
    UINT nLastID;  // last command identifier
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Runs the handler of command nID for nCode from this object's map chain.
    // With pHandlerInfo only tells whether one exists (and fills it in).
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The first entry of the map chain for a window message, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;
    // The first entry of the map chain for a command code and identifier, or null.
    const AFX_MSGMAP_ENTRY* FindCommandEntry(UINT nID, int nCode) const;

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                              \
protected:                                                 \
    static const AFX_MSGMAP* GetThisMessageMap();          \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                             \
    {                                                                           \
        typedef theClass ThisClass [[maybe_unused]];                            \
        typedef baseClass TheBaseClass;                                         \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                       \
            {0, 0, 0, 0, nullptr}};                                             \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, \
                                              &_messageEntries[0]};             \
        return &messageMap;                                                     \
    }

#define AFX_WM_COMMAND_ 0x0111u

// void handler()
#define ON_COMMAND(id, memberFxn)                                                        \
    {AFX_WM_COMMAND_, CN_COMMAND, UINT(id), UINT(id),                                    \
     [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                  \
         (static_cast<ThisClass*>(t)->*(memberFxn))();                                   \
         return 1;                                                                       \
     }},

// BOOL handler(UINT id): FALSE passes the command on along the route.
#define ON_COMMAND_EX(id, memberFxn)                                                     \
    {AFX_WM_COMMAND_, CN_COMMAND, UINT(id), UINT(id),                                    \
     [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                \
         return (static_cast<ThisClass*>(t)->*(memberFxn))(c.nID);                       \
     }},

// void handler(UINT id)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                          \
    {AFX_WM_COMMAND_, CN_COMMAND, UINT(id), UINT(idLast),                                \
     [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                \
         (static_cast<ThisClass*>(t)->*(memberFxn))(c.nID);                              \
         return 1;                                                                       \
     }},

// void handler(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                              \
    {AFX_WM_COMMAND_, CN_UPDATE_COMMAND_UI, UINT(id), UINT(id),                          \
     [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                \
         (static_cast<ThisClass*>(t)->*(memberFxn))(static_cast<CCmdUI*>(c.pExtra));     \
         return 1;                                                                       \
     }},

#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                \
    {AFX_WM_COMMAND_, CN_UPDATE_COMMAND_UI, UINT(id), UINT(idLast),                      \
     [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                \
         (static_cast<ThisClass*>(t)->*(memberFxn))(static_cast<CCmdUI*>(c.pExtra));     \
         return 1;                                                                       \
     }},

// LRESULT handler(WPARAM, LPARAM) for any window message.
#define ON_MESSAGE(message, memberFxn)                                                   \
    {UINT(message), 0, 0, 0,                                                             \
     [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                \
         return (static_cast<ThisClass*>(t)->*(memberFxn))(c.wParam, c.lParam);          \
     }},
