// The class library's DC and drawing-object wrappers and their handle maps.
#include "GdiTestSupport.h"

#include "CBitmap.h"
#include "CBrush.h"
#include "CDC.h"
#include "CFont.h"
#include "CHandleMap.h"
#include "CPen.h"

#include <gtest/gtest.h>

namespace {

// Exercises the maps that tie raw handles to wrapper objects, and the DC and drawing-object
// wrappers built on them. A handle lookup returns the permanent wrapper if there is one and
// otherwise creates a temporary one, which lives until the temporary maps are unlocked with
// deletion. The map test uses a small counting class, so that creation and destruction show up in
// a shared counter. The other tests follow real handles through selection, detaching and
// destruction, and check which of a DC's two handles serves queries and which serves drawing.
class Counted : public CObject {
public:
    explicit Counted(void* h, int& live) : handle(h), m_live(live) { ++m_live; }
    ~Counted() override { --m_live; }
    void* handle;

private:
    // Held by reference, so the counter must outlive the objects that change it.
    int& m_live;
};

TEST(HandleMap, TemporaryObjectsLiveUntilTheMapsAreUnlocked)
{
    int live = 0, detached = 0;
    // The first callback makes a temporary object for an unknown handle. The second clears the
    // handle before the object is freed, so that destroying a temporary does not touch a handle it
    // does not own.
    CHandleMap map([&](void* h) -> CObject* { return new Counted(h, live); },
                   [&](CObject* o) { ++detached; static_cast<Counted*>(o)->handle = nullptr; });
    // Registration is what lets AfxUnlockTempMaps reach this local map.
    AfxRegisterTempMap(&map);
    // The addresses of these ints serve as distinct handle values, and their contents are not
    // used.
    int a = 0, b = 0, perm = 0;
    AfxLockTempMaps();
    CObject* ta = map.FromHandle(&a);
    ASSERT_NE(ta, nullptr);
    EXPECT_EQ(map.FromHandle(&a), ta); // made once
    map.FromHandle(&b);
    EXPECT_EQ(live, 2);
    EXPECT_EQ(map.FromHandle(nullptr), nullptr);
    // This object lives on the stack and the map must not delete it. It raises the live count to
    // 3, with the two temporaries.
    Counted permanent(&perm, live);
    map.SetPermanent(&perm, &permanent);
    EXPECT_EQ(map.FromHandle(&perm), &permanent);
    EXPECT_EQ(map.LookupTemporary(&perm), nullptr);

    AfxLockTempMaps();
    // Locks nest, so the first of two unlocks deletes nothing and returns FALSE. The second brings
    // the count to zero, frees both temporaries and returns TRUE.
    EXPECT_FALSE(AfxUnlockTempMaps(TRUE)); // still locked once
    EXPECT_EQ(live, 3);
    EXPECT_TRUE(AfxUnlockTempMaps(TRUE));
    EXPECT_EQ(live, 1); // only the permanent one
    EXPECT_EQ(detached, 2);
    EXPECT_EQ(map.LookupTemporary(&a), nullptr);
    EXPECT_EQ(map.LookupPermanent(&perm), &permanent);
    EXPECT_FALSE(AfxUnlockTempMaps(TRUE)); // not locked: nothing happens

    // Unlocking without deletion keeps them.
    AfxLockTempMaps();
    map.FromHandle(&a);
    // FALSE comes back although this was the last lock, because no temporaries were deleted.
    EXPECT_FALSE(AfxUnlockTempMaps(FALSE));
    EXPECT_EQ(live, 2);
    // Lookup stops at once, but the object itself stays until DeleteTemp, so the count remains 2
    // and then drops to 1.
    map.RemoveHandle(&a); // forgets the handle, freed with the others
    EXPECT_EQ(map.LookupTemporary(&a), nullptr);
    EXPECT_EQ(live, 2);
    map.DeleteTemp();
    EXPECT_EQ(live, 1);
    // The map must drop its pointer before the stack object goes out of scope.
    map.RemoveHandle(&perm);
    EXPECT_EQ(map.LookupPermanent(&perm), nullptr);
}

TEST(ClassLibraryDC, SelectObjectReturnsWrappersOfThePreviousObjects)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 10, 10));
    // Temporary wrappers stay valid while the maps are locked.
    AfxLockTempMaps();
    CBitmap* oldBmp = dc.SelectObject(&bmp);
    ASSERT_NE(oldBmp, nullptr);
    EXPECT_TRUE(oldBmp->IsKindOf(RUNTIME_CLASS(CBitmap)));
    BITMAP stockBm{};
    oldBmp->GetObject(sizeof stockBm, &stockBm);
    EXPECT_EQ(stockBm.bmWidth, 1); // the memory DC's stock bitmap

    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    ASSERT_NE(oldPen, nullptr);
    EXPECT_EQ(oldPen->m_hObject, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(oldPen->IsKindOf(RUNTIME_CLASS(CPen)));
    // Selecting the old pen back returns &pen itself, because the lookup finds the permanent
    // wrapper for that handle.
    EXPECT_EQ(dc.SelectObject(oldPen), &pen); // the permanent wrapper
    CBrush brush(RGB(0, 255, 0));
    CBrush* oldBrush = dc.SelectObject(&brush);
    ASSERT_NE(oldBrush, nullptr);
    EXPECT_EQ(oldBrush->m_hObject, GetStockObject(WHITE_BRUSH));
    CFont font;
    LOGFONTW lf = EditorFont(450);
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    CFont* oldFont = dc.SelectObject(&font);
    ASSERT_NE(oldFont, nullptr);
    EXPECT_TRUE(oldFont->IsKindOf(RUNTIME_CLASS(CFont)));
    // The old objects go back because font, brush and pen are destroyed before dc, and their
    // handles should not still be selected then.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBrush);
    CGdiObject* stock = dc.SelectStockObject(NULL_PEN);
    ASSERT_NE(stock, nullptr);
    // The previous pen is the black one, since it was put back earlier in this test.
    EXPECT_EQ(stock->m_hObject, GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.SelectObject(oldBmp), &bmp);
    // After this call the old wrapper pointers are dangling and must not be used, so the checks
    // below go through raw handles.
    EXPECT_TRUE(AfxUnlockTempMaps(TRUE));
    // Freeing temporary wrappers never deletes their handles.
    EXPECT_NE(GetObjectType(GetStockObject(BLACK_PEN)), 0u);
    EXPECT_NE(GetObjectType(GetCurrentObject(dc.m_hDC, OBJ_BITMAP)), 0u);
    CBitmap held;
    ASSERT_TRUE(held.CreateBitmap(4, 4, 1, 32, nullptr));
    HGDIOBJ h = held.m_hObject;
    // A second creation fails and leaves the first handle in place, so the wrapper does not lose
    // the bitmap it owns.
    EXPECT_FALSE(held.CreateBitmap(4, 4, 1, 32, nullptr)); // already holds one
    EXPECT_EQ(held.m_hObject, h);
    BITMAP bm{};
    EXPECT_GT(held.GetBitmap(&bm), 0);
    EXPECT_EQ(bm.bmWidth, 4);
}

TEST(ClassLibraryDC, WrappersDeleteTheirHandles)
{
    HGDIOBJ h = nullptr;
    {
        CBrush b(RGB(1, 2, 3));
        // The raw value is copied out so that it can still be queried after the wrapper's
        // destructor has run.
        h = b.m_hObject;
        EXPECT_EQ(CGdiObject::FromHandle(h), &b);
    }
    EXPECT_EQ(GetObjectType(h), 0u);
    HDC hdc = nullptr;
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        hdc = dc.m_hDC;
        EXPECT_EQ(CDC::FromHandle(hdc), &dc);
    }
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(hdc)), 0u);
    EXPECT_EQ(CDC::FromHandle(hdc), nullptr);
    // Detached handles stay alive.
    CPen pen(PS_SOLID, 1, 0);
    // Detach hands ownership to the caller, which is why the test deletes the pen itself.
    HGDIOBJ ph = pen.Detach();
    EXPECT_EQ(pen.m_hObject, nullptr);
    EXPECT_NE(GetObjectType(ph), 0u);
    DeleteObject(ph);
}

TEST(ClassLibraryDC, TemporaryDCWrapsAForeignHandle)
{
    HDC raw = CreateCompatibleDC(nullptr);
    AfxLockTempMaps();
    CDC* temp = CDC::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hDC, raw);
    EXPECT_EQ(temp->m_hAttribDC, raw);
    EXPECT_EQ(CDC::FromHandle(raw), temp);
    // This frees the temporary wrapper, so temp is invalid from here on, while raw still belongs
    // to the test.
    EXPECT_TRUE(AfxUnlockTempMaps(TRUE));
    EXPECT_NE(GetObjectType(reinterpret_cast<HGDIOBJ>(raw)), 0u); // not deleted
    EXPECT_TRUE(DeleteDC(raw));
}

TEST(ClassLibraryDC, QueriesUseTheAttributeHandleAndDrawingTheOutputHandle)
{
    TestCanvas out(40, 40), attrib(40, 40);
    CDC dc;
    // The handles are assigned directly and differ, so a result shows which of them a method used.
    dc.m_hDC = out.dc;
    dc.m_hAttribDC = attrib.dc;
    SetWindowOrgEx(attrib.dc, 100, 100, nullptr); // only the attribute handle is scrolled
    CPoint p(0, 0);
    // Device 0 plus the attribute DC's origin of 100 gives logical 100; the output DC would have
    // given 0.
    dc.DPtoLP(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(dc.GetWindowOrg().x, 100);
    dc.Rectangle(0, 0, 10, 10);
    EXPECT_EQ(out.Pixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(attrib.Pixel(0, 0), RGB(255, 255, 255));
    // Setters reach both handles and report the attribute handle's old value.
    SetROP2(out.dc, R2_NOT);
    EXPECT_EQ(dc.SetROP2(R2_XORPEN), R2_COPYPEN);
    EXPECT_EQ(GetROP2(out.dc), R2_XORPEN);
    EXPECT_EQ(dc.GetROP2(), R2_XORPEN);
    EXPECT_EQ(dc.SetBkColor(RGB(1, 1, 1)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(out.dc), RGB(1, 1, 1));
    // Fonts go into both so that measuring matches drawing.
    CFont font;
    LOGFONTW lf = EditorFont(0);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    EXPECT_EQ(GetCurrentObject(out.dc, OBJ_FONT), font.m_hObject);
    EXPECT_EQ(GetCurrentObject(attrib.dc, OBJ_FONT), font.m_hObject);
    EXPECT_EQ(dc.GetTextExtent(u"A", 1).cy, 16);
    // The old font must be back in both DCs before font is destroyed at the end of the test.
    dc.SelectObject(old);
    // The CDC destructor deletes the handle it holds, so both members must be null before dc goes
    // out of scope.
    dc.m_hDC = dc.m_hAttribDC = nullptr; // the canvases own the handles
}

TEST(ClassLibraryDC, PrintingFlagIsTheClassLibrarys)
{
    CDC dc;
    EXPECT_FALSE(dc.IsPrinting());
    // IsPrinting follows this member even though the object holds no DC.
    dc.m_bPrinting = TRUE;
    EXPECT_TRUE(dc.IsPrinting());
    EXPECT_FALSE(dc.DeleteDC()); // nothing held
    EXPECT_FALSE(dc.Attach(nullptr));
}

} // namespace
