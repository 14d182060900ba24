// The page-curl book: which page each image is asked for at each moment (with its side's
// background first), turns completed or fallen back on real time, the spine-crossing
// signal, key turns, and the clips that draw the turning leaf.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/page_curl_book.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layer.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

// The two papers differ in colour so that a recorded page can tell which side's background it was
// given. RecordedPage compares with the left one only, so the colours must stay different.
const Color kLeftPaper{0.9f, 0.8f, 0.7f, 1};
const Color kRightPaper{0.7f, 0.8f, 0.9f, 1};

// A page image that records each page asked of it and the background it had at that moment.
struct RecordedPage : Component, PageContent {
    std::vector<std::pair<int, bool>> shown;  // index, had the left-hand background
    // The colour is read at the moment of the call, so the book has to set the background before
    // it asks for the page. Set afterwards, the record would hold the colour of the earlier state.
    void showPage(int index) override {
        Image* image = getComponent<Image>();
        shown.push_back({index, image && image->color == kLeftPaper});
    }
};

// A 1000 x 600 book centred on the canvas: left page 167..667, right page 667..1167 (x),
// both 75..675 (y); the spine at 667.
struct Book {
    // Builds the whole book by hand, wires its fields, and lets one frame and a layout pass go by
    // before a test touches it. Subscribing to the signal and clearing the records come last, so
    // nothing that happens during construction is counted.
    explicit Book(int page = 2, int count = 8) {
        SceneObject* canvas = rt->createObject("Canvas");
        canvas->addComponent<Canvas>();
        SceneObject* o = rt->createObject("Book", canvas);
        o->addComponent<RectTransform>()->size = {1000, 600};
        book = o->addComponent<PageCurlBook>();
        book->pageCount = count;
        book->page = page;
        // With a size of zero the rectangle is exactly the area between the anchors: {0, 0} to
        // {0.5, 1} of the 1000 x 600 book gives a 500 x 600 page.
        auto image = [&](const char* name, Vec2 anchorMin, Vec2 anchorMax) {
            SceneObject* p = rt->createObject(name, o);
            auto* r = p->addComponent<RectTransform>();
            r->anchorMin = anchorMin;
            r->anchorMax = anchorMax;
            r->size = {0, 0};
            p->addComponent<Image>();
            return p->addComponent<RecordedPage>();
        };
        left = image("Left", {0, 0}, {0.5f, 1});
        right = image("Right", {0.5f, 0}, {1, 1});
        // Both leaf images start as a point of no size, so any rectangle they show during a turn
        // was given to them by the book.
        front = image("LeafFront", {0, 0}, {0, 0});
        back = image("LeafBack", {0, 0}, {0, 0});
        front->object().setActive(false);
        back->object().setActive(false);
        // The papers are inactive and serve only as a source of colour for the book to copy onto a
        // page.
        auto paper = [&](const char* name, Color c) {
            SceneObject* p = rt->createObject(name, o);
            p->setActive(false);
            auto* i = p->addComponent<Image>();
            i->color = c;
            return i;
        };
        book->leftBackground = paper("LeftPaper", kLeftPaper);
        book->rightBackground = paper("RightPaper", kRightPaper);
        book->leftPage = &left->object();
        book->rightPage = &right->object();
        book->leafFront = &front->object();
        book->leafBack = &back->object();
        rt.frames(1);
        layout();
        book->spineCrossed.add([this] { ++crossings; });
        clear();
    }
    // Lays the canvas out without drawing it. Tests that read rectangles or nodes after a drag
    // must call this again first.
    void layout() { rt->systemOrAdd<UiLayer>().layout(kDesignWidth, kDesignHeight); }
    void clear() {
        for (RecordedPage* p : {left, right, front, back}) p->shown.clear();
    }
    // Frames until the leaf has landed (real time: also with the game paused).
    void settle() {
        // The limit of 300 frames turns a leaf that never lands into a failed expectation instead
        // of an endless loop.
        for (int i = 0; i < 300 && book->busy(); ++i) rt.frames(1);
        EXPECT_FALSE(book->busy());
    }

    // The runtime creates the objects the pointers below refer to, so they are usable only while
    // it lives.
    TestRuntime rt;
    PageCurlBook* book = nullptr;
    RecordedPage *left = nullptr, *right = nullptr, *front = nullptr, *back = nullptr;
    // Counts from the end of construction on. clear() leaves it alone, so expected values add up
    // over a test.
    int crossings = 0;
};

using Shown = std::vector<std::pair<int, bool>>;
// Points just inside the outer corners, y pointing up: 7 px from the right page's outer edge and 5
// px above its bottom, and 5 px from the left page's outer edge and below its top.
const Vec2 kRightCorner{1160, 80}, kLeftCorner{172, 670};

}  // namespace

// The book's page is the index on the right, with page - 1 on the left. A right turn from 2 puts 2
// on the leaf's front, 3 on its back and 4 underneath, and the leaf's back takes the left paper
// because it lands on the left.
TEST(PageCurlBook, AsksEachImageForItsPageWithItsSidesBackground) {
    struct Case {
        const char* what;
        int page;
        int action;  // 0 refresh, 1 right corner, 2 left corner
        // The complete list of requests expected of each image. An empty list means the image must
        // not be asked at all.
        Shown left, right, front, back;
    };
    // Indices outside the book are still asked for: -1 left of the first spread, and 8 under the
    // last leaf of 8 pages, whose indices end at 7. The page content has to accept both.
    const Case cases[] = {
        {"refresh", 4, 0, {{3, true}}, {{4, false}}, {}, {}},
        {"refresh on the first spread: no left page", 0, 0, {{-1, true}}, {{0, false}}, {}, {}},
        {"right turn", 2, 1, {}, {{4, false}}, {{2, false}}, {{3, true}}},
        {"right turn of the last pages: nothing underneath", 6, 1, {}, {{8, false}}, {{6, false}}, {{7, true}}},
        {"left turn", 4, 2, {{1, true}}, {}, {{3, true}}, {{2, false}}},
        {"left turn to the first spread", 2, 2, {{-1, true}}, {}, {{1, true}}, {{0, false}}},
        {"no right turn past the last spread", 8, 1, {}, {}, {}, {}},
        {"no left turn before the first", 0, 2, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Book b(c.page);
        bool started = true;
        if (c.action == 0) b.book->refresh();
        else if (c.action == 1) started = b.book->beginDrag(PageSide::Right, kRightCorner);
        else started = b.book->beginDrag(PageSide::Left, kLeftCorner);
        // A turn that starts always needs a front page, so an empty front list stands for a
        // refused turn. A refresh leaves `started` at true.
        EXPECT_EQ(started, !c.front.empty() || c.action == 0);
        EXPECT_EQ(b.left->shown, c.left);
        EXPECT_EQ(b.right->shown, c.right);
        EXPECT_EQ(b.front->shown, c.front);
        EXPECT_EQ(b.back->shown, c.back);
        EXPECT_EQ(b.front->object().activeSelf(), started && c.action != 0);
    }
}

// The side of the spine (x 667) on which the pointer lets go decides the outcome. A right turn let
// go at 500 goes on to page 4 and at 800 returns to 2; for a left turn the sides are swapped, so
// 900 completes it and 600 does not.
TEST(PageCurlBook, ReleasedPastTheSpineTheTurnCompletesElseItFallsBackOnRealTime) {
    struct Case {
        PageSide side;
        Vec2 corner;
        float releasedAt;
        int page;
    };
    const Case cases[] = {
        {PageSide::Right, kRightCorner, 500, 4},  // past the spine: the next spread
        {PageSide::Right, kRightCorner, 800, 2},  // short of it: back where it was
        {PageSide::Left, kLeftCorner, 900, 0},
        {PageSide::Left, kLeftCorner, 600, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.releasedAt);
        Book b(2);
        b.rt->clock().setTimeScale(0);  // the book is read while the game is paused
        ASSERT_TRUE(b.book->beginDrag(c.side, c.corner));
        b.book->dragTo({c.releasedAt, 300});
        b.book->release();
        // Drops the requests made when the drag began, so the lists checked below hold only what
        // the landing asks for.
        b.clear();
        b.rt.frames(1);
        EXPECT_TRUE(b.book->busy()) << "the leaf lands in an animation";
        // The page number changes when the leaf lands, not on release, so code that reads it
        // during the animation still sees the old spread.
        EXPECT_EQ(b.book->page, 2);
        b.settle();
        EXPECT_EQ(b.book->page, c.page);
        // Landing asks each side once, also after a fall back, because the page underneath had
        // been showing the next spread.
        EXPECT_EQ(b.left->shown, (Shown{{c.page - 1, true}}));
        EXPECT_EQ(b.right->shown, (Shown{{c.page, false}}));
        EXPECT_FALSE(b.front->object().activeSelf());
        EXPECT_FALSE(b.back->object().activeSelf());
    }
}

TEST(PageCurlBook, EachCrossingOfTheSpineWhileDraggingRaisesTheSignal) {
    Book b(2);
    ASSERT_TRUE(b.book->beginDrag(PageSide::Right, kRightCorner));
    // Pointer x and the total expected after it. Only a change of side counts: 600 is the first,
    // 400 stays on that side, and 667, exactly on the spine, is no crossing. 800 and 300 bring the
    // second and third.
    const std::pair<float, int> steps[] = {{900, 0}, {700, 0},  {600, 1}, {400, 1}, {667, 1},
                                           {800, 2}, {1000, 2}, {300, 3}, {200, 3}};
    for (auto [x, crossings] : steps) {
        b.book->dragTo({x, 200});
        EXPECT_EQ(b.crossings, crossings) << "at x " << x;
    }
    b.book->release();
    b.settle();
    EXPECT_EQ(b.crossings, 3) << "the landing leaf is not dragged";

    // The finished right turn left the book at page 4, so a left turn is possible. It starts left
    // of the spine, so 800 makes the fourth crossing and 500 the fifth.
    ASSERT_TRUE(b.book->beginDrag(PageSide::Left, kLeftCorner));
    b.book->dragTo({800, 500});
    b.book->dragTo({500, 500});
    EXPECT_EQ(b.crossings, 5);
}

TEST(PageCurlBook, TheArrowKeysTurnAnAnimatedSpread) {
    Book b(2);
    b.rt->input().pressKey(Key::Right);
    b.rt.frames(1);
    b.rt->input().releaseKey(Key::Right);
    EXPECT_TRUE(b.book->busy());
    // The turn starts within the frame that sees the key go down, so the page underneath has
    // already been asked for.
    EXPECT_EQ(b.right->shown, (Shown{{4, false}}));
    b.settle();
    EXPECT_EQ(b.book->page, 4);
    // Unlike a leaf landing after a drag, a turn started by a key does raise the signal.
    EXPECT_EQ(b.crossings, 1) << "the leaf passes the spine once";
    b.rt->input().pressKey(Key::Left);
    b.rt.frames(1);
    b.rt->input().releaseKey(Key::Left);
    b.settle();
    EXPECT_EQ(b.book->page, 2);
}

// The three clips meet without overlapping: front 667 to 767, back 767 to 967, page underneath 967
// to 1167. The fold lies at (767 + 1167) / 2 = 967.
TEST(PageCurlBook, EachPartOfATurningSpreadIsDrawnOnceInItsOwnClip) {
    Book b(2);
    ASSERT_TRUE(b.book->beginDrag(PageSide::Right, kRightCorner));
    b.book->dragTo({767, 300});  // the leaf's edge at 767: the fold midway to 1167
    b.layout();
    auto clipOf = [](RecordedPage* p) { return p->getComponent<ClipArea>()->area; };
    auto rectOf = [](RecordedPage* p) { return p->getComponent<RectTransform>()->rect(); };
    EXPECT_EQ(clipOf(b.right), (RectF{967, 75, 200, 600})) << "the page underneath, beyond the fold";
    EXPECT_EQ(clipOf(b.front), (RectF{667, 75, 100, 600})) << "the front, from the spine to the leaf's edge";
    // The rectangles stay a full page, 500 x 600, and only the clips narrow them. The page's
    // contents are therefore cut off, not squeezed.
    EXPECT_EQ(rectOf(b.front), (RectF{667, 75, 500, 600}));
    EXPECT_EQ(clipOf(b.back), (RectF{767, 75, 200, 600}));
    EXPECT_EQ(rectOf(b.back), (RectF{767, 75, 500, 600}));
    // The pointer finds the leaf's back only inside its clip.
    bool found = false;
    for (const UiNode& n : b.rt->systemOrAdd<UiLayer>().nodes())
        if (n.widget == b.back->getComponent<Image>()) {
            found = true;
            EXPECT_TRUE(n.clipped);
            EXPECT_EQ(n.clip, clipOf(b.back));
        }
    EXPECT_TRUE(found);
    b.book->release();
    b.settle();
    EXPECT_FALSE(b.right->getComponent<ClipArea>()->on) << "a still spread is drawn whole";
}

// Deactivating the book ends the turn inside that call, with no frame run in between. A held leaf
// goes back to page 2 even though it is past the spine, while a released one keeps the outcome its
// release decided, page 4.
TEST(PageCurlBook, ClosedMidTurnTheLeafLandsAtOnce) {
    for (bool released : {false, true}) {
        SCOPED_TRACE(released ? "released past the spine" : "still held");
        Book b(2);
        ASSERT_TRUE(b.book->beginDrag(PageSide::Right, kRightCorner));
        b.book->dragTo({400, 300});
        if (released) b.book->release();
        b.book->object().setActive(false);
        EXPECT_FALSE(b.book->busy());
        EXPECT_EQ(b.book->page, released ? 4 : 2);
        EXPECT_FALSE(b.front->object().activeSelf());
        EXPECT_FALSE(b.right->getComponent<ClipArea>()->on);
        b.book->object().setActive(true);
        b.book->refresh();
        // The last request is compared, since the right page was already asked for page 4 when the
        // drag began.
        EXPECT_EQ(b.right->shown.back().first, b.book->page);
    }
}
