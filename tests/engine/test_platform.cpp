// The drawing, bitmap, timer, random, text and key services the game is built on.
#include "Bitmap.h"
#include "KeyCodes.h"
#include "Random.h"
#include "Text.h"
#include "Timer.h"

#include <QtTest>
#include <functional>
#include <vector>

namespace {

// Checks the drawing, bitmap, timer, random, text and key services by using them as a caller would
// and reading the results back. Tests build their own surfaces and objects, so none relies on
// another having run. Drawing is mostly judged through Pixels, which is itself compared with the
// QImage underneath. Here w and h are logical sizes: with scale 2, a 4 x 4 surface holds 8 x 8
// real pixels, and the device pixel ratio tells the canvas so.
QImage whiteSurface(int w, int h, int scale = 1) {
    QImage image(w * scale, h * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    return image;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row, picking up the columns with QFETCH.
class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void pixelsAreBgrValues() {
        QImage image = whiteSurface(4, 4);
        TCanvas canvas(image);
        canvas.Pixels(1, 2) = 0x00332211; // blue 33, green 22, red 11
        QCOMPARE(image.pixel(1, 2), qRgb(0x11, 0x22, 0x33));
        QCOMPARE(TColor(canvas.Pixels(1, 2)), TColor(0x332211));
        // Outside the surface: nothing written, black read.
        canvas.Pixels(-1, 0) = 0x123456;
        // On a 4 x 4 surface the last pixel is (3, 3), so 4 is the first coordinate outside on
        // either axis.
        canvas.Pixels(4, 4) = 0x123456;
        QCOMPARE(TColor(canvas.Pixels(4, 0)), clBlack);
    }

    // Right and Bottom are left out: {1, 1, 3, 4} whitens columns 1 and 2 of rows 1 to 3, six
    // pixels. The surface starts black so that the edges of the white area show.
    void fillRectIsHalfOpenAndWhite() {
        QImage image(6, 6, QImage::Format_RGB32);
        image.fill(Qt::black);
        TCanvas canvas(image);
        canvas.FillRect({1, 1, 3, 4});
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= 1 && x < 3 && y >= 1 && y < 4;
                QCOMPARE(canvas.Pixels(x, y) == clWhite, inside);
            }
        canvas.FillRect({-5, -5, 100, 100}); // clipped, not a crash
        QCOMPARE(TColor(canvas.Pixels(5, 5)), clWhite);
    }

    // LineTo leaves its end point unpainted but still moves the pen there, so joined lines paint a
    // shared corner once, as the start of the next line.
    void lineStopsShortOfItsEnd() {
        QImage image = whiteSurface(10, 10);
        TCanvas canvas(image);
        QCOMPARE(canvas.Pen.Color, clBlack);
        canvas.Pen.Color = 0x0000FF;
        canvas.MoveTo(2, 5);
        canvas.LineTo(7, 5);
        for (int x = 0; x < 10; ++x)
            QCOMPARE(canvas.Pixels(x, 5) == TColor(0x0000FF), x >= 2 && x < 7);
        // Starts at (7, 5), which the level line left white, and paints rows 5 down to 2. Row 1
        // stays white until the green line starts from it.
        canvas.LineTo(7, 1); // from the pen's new place, upwards
        for (int y = 0; y < 10; ++y)
            QCOMPARE(canvas.Pixels(7, y) == TColor(0x0000FF), y > 1 && y <= 5);
        canvas.Pen.Color = 0x00FF00;
        canvas.LineTo(3, 1); // leftwards
        for (int x = 0; x < 10; ++x)
            QCOMPARE(canvas.Pixels(x, 1) == TColor(0x00FF00), x > 3 && x <= 7);
        canvas.LineTo(3, 9); // downwards, ending below the surface's last row but one
        for (int y = 0; y < 10; ++y)
            QCOMPARE(canvas.Pixels(3, y) == TColor(0x00FF00), y >= 1 && y < 9);
        // The line before ended here without painting (3, 9), and a line of no length adds
        // nothing, so the pixel is still white.
        canvas.LineTo(3, 9); // to where the pen is: nothing
        QCOMPARE(TColor(canvas.Pixels(3, 9)), clWhite);
    }

    // A keyed copy leaves the surface as it was where the source has the key colour, at either
    // density, clipped to the surface.
    void keyedCopySkipsTheKeyColour_data() {
        QTest::addColumn<int>("scale");
        QTest::newRow("single density") << 1;
        QTest::newRow("double density") << 2;
    }
    void keyedCopySkipsTheKeyColour() {
        QFETCH(int, scale);
        constexpr TColor key = 0xFF00FF;
        QImage from = whiteSurface(4, 4);
        TCanvas source(from);
        // A chequerboard: squares with an odd x + y hold the key, the others a value that names
        // their place. The largest of these is 3 * 40 + 3 = 123, so none can be mistaken for the
        // key.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                source.Pixels(x, y) = (x + y) % 2 ? key : TColor(x * 40 + y);
        QImage to = whiteSurface(6, 6, scale);
        TCanvas dest(to);
        dest.FillRect({0, 0, 6, 6});
        // Source pixel (1, 0) lands here and has the key colour. Green must survive, which tells a
        // pixel left alone from one painted white.
        dest.Pixels(3, 2) = 0x00FF00; // under a key-coloured source pixel
        dest.CopyRectKeyed({2, 2, 6, 6}, source, 0, 0, key);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // The copy shifts by 2 on both axes, so x + y keeps its parity and can be tested
                // in destination coordinates. Pixel (4, 4) comes from source (2, 2) and must read
                // 2 * 40 + 2 = 82.
                const bool copied = x >= 2 && y >= 2 && (x + y) % 2 == 0;
                const TColor before = x == 3 && y == 2 ? TColor(0x00FF00) : clWhite;
                const TColor want = copied ? TColor((x - 2) * 40 + y - 2) : before;
                QCOMPARE(TColor(dest.Pixels(x, y)), want);
                // k walks the real pixels of one logical pixel: at scale 2, k = 3 is column 1, row
                // 1 of the block. They must all match the block's first pixel.
                for (int k = 0; k < scale * scale; ++k) // each logical pixel a block
                    QCOMPARE(to.pixel(x * scale + k % scale, y * scale + k / scale), to.pixel(x * scale, y * scale));
            }
        // Clipping must not shift the source: offsets still count from the unclipped corner (4,
        // -2). So (5, 1) takes source (1, 3), which is 43, and (4, 1) takes (0, 3), a key pixel.
        dest.CopyRectKeyed({4, -2, 8, 2}, source, 0, 0, key); // clipped on two sides
        QCOMPARE(TColor(dest.Pixels(5, 1)), TColor(1 * 40 + 3));
        QCOMPARE(TColor(dest.Pixels(4, 1)), clWhite); // a key-coloured source pixel
    }

    // Source values are x * 30 + y with y below 30, so a value read back tells exactly which
    // source pixel it came from.
    void copyRectCopiesUnchangedAndClips() {
        QImage from = whiteSurface(8, 8);
        TCanvas source(from);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                source.Pixels(x, y) = TColor(x * 30 + y);
        QImage to = whiteSurface(8, 8);
        TCanvas dest(to);
        dest.CopyRect({4, 4, 8, 8}, source, {2, 3, 6, 7});
        QCOMPARE(TColor(dest.Pixels(4, 4)), TColor(2 * 30 + 3));
        QCOMPARE(TColor(dest.Pixels(7, 7)), TColor(5 * 30 + 6));
        QCOMPARE(TColor(dest.Pixels(3, 4)), clWhite);
        // The destination loses its row and column at -1 and the source has nothing at 8, yet the
        // pairing holds: (0, 0) takes (6, 6) and (1, 1) takes (7, 7).
        dest.CopyRect({-1, -1, 3, 3}, source, {5, 5, 9, 9}); // clipped on both sides
        QCOMPARE(TColor(dest.Pixels(0, 0)), TColor(6 * 30 + 6));
        QCOMPARE(TColor(dest.Pixels(1, 1)), TColor(7 * 30 + 7));
        QCOMPARE(TColor(dest.Pixels(2, 2)), clWhite); // source (8, 8) does not exist
    }

    // QImage copies share their pixels until one is written. The canvas must therefore detach
    // before it writes, and afterwards keep working on the pixels its image now holds, not on an
    // address remembered from earlier.
    void writesNeverReachACopyOfTheSurface() {
        QImage image = whiteSurface(4, 4);
        TCanvas canvas(image);
        const QImage before = image; // shares the pixels until one side writes
        canvas.Pixels(1, 1) = 0x0000FF;
        canvas.FillRect({2, 2, 3, 3});
        QCOMPARE(before.pixel(1, 1), qRgb(0xFF, 0xFF, 0xFF));
        QCOMPARE(image.pixel(1, 1), qRgb(0xFF, 0, 0));
        image.setPixel(0, 0, qRgb(0, 0, 0xFF)); // the owner writes too: both writes stay
        canvas.Pixels(3, 3) = 0x00FF00;
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0xFF));
        QCOMPARE(image.pixel(3, 3), qRgb(0, 0xFF, 0));
    }

    // The order in which rows are copied matters when source and destination overlap, and the safe
    // order depends on the direction of the move.
    void copyRectWithinOneSurfaceMayOverlap() {
        QImage image = whiteSurface(2, 6);
        TCanvas canvas(image);
        for (int y = 0; y < 6; ++y)
            canvas.Pixels(0, y) = TColor(y + 1);
        // Rows 0 to 3 go to rows 1 to 4. Copying from the top down would read rows already
        // overwritten and spread the 1 all the way to row 4.
        canvas.CopyRect({0, 1, 1, 5}, canvas, {0, 0, 1, 4}); // down by one row
        for (int y = 0; y < 6; ++y)
            QCOMPARE(TColor(canvas.Pixels(0, y)), TColor(std::array{1, 1, 2, 3, 4, 6}[std::size_t(y)]));
        // The opposite case: the column holds 1, 1, 2, 3, 4, 6 by now. Copying from the bottom up
        // would leave 4, 6, 4, 6 in the first four rows instead of 2, 3, 4, 6.
        canvas.CopyRect({0, 0, 1, 4}, canvas, {0, 2, 1, 6}); // up by two rows
        for (int y = 0; y < 4; ++y)
            QCOMPARE(TColor(canvas.Pixels(0, y)), TColor(std::array{2, 3, 4, 6}[std::size_t(y)]));
    }

    // What the canvas reports as changed covers every pixel each kind of drawing changed, with
    // one notice per batch, while bands nobody drew in stay out.
    void changesCoverEveryChangedPixel_data() {
        QTest::addColumn<int>("scale");
        QTest::newRow("single density") << 1;
        QTest::newRow("double density") << 2;
    }
    void changesCoverEveryChangedPixel() {
        QFETCH(int, scale);
        QImage image = whiteSurface(64, 80, scale);
        QImage other = whiteSurface(16, 16, scale);
        TCanvas canvas(image);
        TCanvas source(other);
        source.FillRect({0, 0, 16, 16});
        source.Pixels(3, 4) = 0x123456;
        int notices = 0;
        canvas.OnChange = [&] { ++notices; };
        // 80 rows in bands of 16 make five rectangles. Taking them also empties the list, so the
        // first batch below starts with nothing pending.
        QCOMPARE(canvas.TakeChanges().size(), std::size_t(5)); // new surface: all of it, band by band
        // The batches run in order on one image and build on each other: "copy" puts the marked
        // source pixel (3, 4) at (53, 64), and "copy within" then carries it to (23, 37). In
        // "keyed copy" white is the key, so only the marked pixel is drawn, at (11, 54).
        const std::vector<std::pair<const char*, std::function<void()>>> batches{
            {"pixel", [&] { canvas.Pixels(40, 70) = 0x0000FF; }},
            {"pixel outside", [&] { canvas.Pixels(64, 3) = 0x0000FF; }},
            {"fill across bands", [&] { canvas.FillRect({-5, 10, 9, 40}); }},
            {"copy", [&] { canvas.CopyRect({50, 60, 66, 76}, source, {0, 0, 16, 16}); }},
            {"stretched copy", [&] { canvas.CopyRect({0, 0, 32, 8}, source, {0, 0, 16, 16}); }},
            {"copy within", [&] { canvas.CopyRect({20, 33, 36, 49}, canvas, {50, 60, 66, 76}); }},
            {"keyed copy", [&] { canvas.CopyRectKeyed({8, 50, 24, 66}, source, 0, 0, 0xFFFFFF); }},
            {"level line", [&] {
                 canvas.Pen.Color = 0xFF0000;
                 canvas.MoveTo(60, 45);
                 canvas.LineTo(3, 45);
             }},
            {"line", [&] {
                 // A sloping line from row 79 up towards row 17 passes through four bands, so its
                 // change has to be reported in several rectangles.
                 canvas.Pen.Color = 0x00FF00;
                 canvas.MoveTo(2, 79);
                 canvas.LineTo(60, 17);
             }},
            {"text", [&] { canvas.TextOut(30, 75, "得分:15"); }},
            {"nothing", [] {}},
        };
        for (const auto& [name, draw] : batches) {
            const QImage before = image.copy();
            notices = 0;
            draw();
            const std::vector<TRect> changes = canvas.TakeChanges();
            QRegion covered;
            for (const TRect& r : changes) {
                // A reported rectangle starts on a band boundary and is at most one band high; a
                // change spanning bands comes as several rectangles.
                QVERIFY2(r.Top % TCanvas::changeBandRows == 0 && r.Height() <= TCanvas::changeBandRows, name);
                // Changes are given in logical pixels, while the comparison below goes over the
                // real pixels of the image, hence the factor.
                covered += QRect(r.Left * scale, r.Top * scale, r.Width() * scale, r.Height() * scale);
            }
            int changed = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != before.pixel(x, y)) {
                        ++changed;
                        QVERIFY2(covered.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1: %2,%3").arg(name).arg(x).arg(y)));
                    }
            // Where pixels changed there must be exactly one notice, however many were drawn.
            // Where none changed, both 0 and 1 pass: filling white over white may be announced
            // although nothing looks different.
            QVERIFY2(notices == (changed > 0 ? 1 : notices) && notices <= 1, name); // once per batch
        }
        // A band nobody drew in is not reported: a pixel's change is one band of one column.
        canvas.Pixels(5, 20) = 0x0000FF;
        // Row 20 lies in the band from 16 up to 32, and column 5 alone gives Left 5 and Right 6.
        const std::vector<TRect> one = canvas.TakeChanges();
        QCOMPARE(one.size(), std::size_t(1));
        QCOMPARE(one.front(), (TRect{5, 16, 6, 32}));
    }

    // The black surface makes the white box behind the text visible, so its left edge and its
    // measured width can be checked to the pixel.
    void textIsOpaqueAndMeasured() {
        QImage image(200, 40, QImage::Format_RGB32);
        image.fill(Qt::black);
        TCanvas canvas(image);
        const std::string text = "得分:15";
        const int w = canvas.TextWidth(text);
        QVERIFY(w > canvas.TextWidth("得分:1"));
        canvas.TextOut(10, 5, text);
        QCOMPARE(TColor(canvas.Pixels(10, 5)), clWhite); // the box behind the text is white
        QCOMPARE(TColor(canvas.Pixels(9, 5)), clBlack);  // and starts at x
        QCOMPARE(TColor(canvas.Pixels(10 + w, 5)), clBlack);
        int dark = 0;
        for (int y = 5; y < 25; ++y)
            for (int x = 10; x < 10 + w; ++x)
                dark += canvas.Pixels(x, y) == clBlack;
        QVERIFY(dark > 20); // glyphs, not empty boxes of white
        // The width must follow a font size changed after an earlier measurement of the same text.
        canvas.Font.Size = 20;
        QVERIFY(canvas.TextWidth(text) > w);
    }

    void doubleDensityShowsEachPixelAsABlock() {
        QImage image = whiteSurface(8, 8, 2);
        TCanvas canvas(image);
        QCOMPARE(canvas.Width(), 8);
        QCOMPARE(canvas.Scale(), 2);
        // Logical (3, 1) covers real columns 6 and 7 of rows 2 and 3.
        canvas.Pixels(3, 1) = 0x0000FF;
        for (int y = 2; y < 4; ++y)
            for (int x = 6; x < 8; ++x)
                QCOMPARE(image.pixel(x, y), qRgb(0xFF, 0, 0));
        QCOMPARE(image.pixel(5, 2), qRgb(0xFF, 0xFF, 0xFF));
        QImage sheet = whiteSurface(2, 2);
        TCanvas one(sheet);
        one.Pixels(1, 1) = 0x00FF00;
        // The source has single density, so its pixel (1, 1) must be enlarged to the real pixels
        // (2, 2) to (3, 3). Real pixel (1, 1) still belongs to logical (0, 0) and stays white.
        canvas.CopyRect({0, 0, 2, 2}, one, {0, 0, 2, 2});
        QCOMPARE(image.pixel(2, 2), qRgb(0, 0xFF, 0));
        QCOMPARE(image.pixel(3, 3), qRgb(0, 0xFF, 0));
        QCOMPARE(image.pixel(1, 1), qRgb(0xFF, 0xFF, 0xFF));
    }

    void bitmapResourceAndResize() {
        TBitmap bitmap;
        QVERIFY(bitmap.LoadFromResourceID(101));
        QCOMPARE(bitmap.Width(), 64);
        QCOMPARE(bitmap.Height(), 64);
        QVERIFY(!TBitmap().LoadFromResourceID(102));
        // Kept to show that resizing does not replace the canvas object: code holding a pointer to
        // it can go on using it.
        TCanvas* canvas = &bitmap.Canvas();
        const TColor corner = bitmap.Canvas().Pixels(3, 3);
        // Loads share the decoded resource: drawing on one bitmap reaches no later load.
        TBitmap drawnOn;
        QVERIFY(drawnOn.LoadFromResourceID(101));
        // Flipping all 24 colour bits gives a value sure to differ from the corner, whatever the
        // picture holds there.
        drawnOn.Canvas().Pixels(3, 3) = ~corner & 0xFFFFFF;
        TBitmap again;
        QVERIFY(again.LoadFromResourceID(101));
        QCOMPARE(TColor(again.Canvas().Pixels(3, 3)), corner);
        // Growing keeps the old picture at the top left and fills the added area white; (90, 70)
        // lies outside the former 64 x 64.
        bitmap.SetWidth(100);
        bitmap.SetHeight(80);
        QCOMPARE(&bitmap.Canvas(), canvas); // the same canvas after a resize
        QCOMPARE(bitmap.Width(), 100);
        QCOMPARE(TColor(bitmap.Canvas().Pixels(3, 3)), corner);
        QCOMPARE(TColor(bitmap.Canvas().Pixels(90, 70)), clWhite);
    }

    // The density is set while there are no pixels yet and must be applied by the later SetSize: 4
    // x 3 at scale 2 becomes an image of 8 x 6.
    void emptyBitmapKeepsItsScaleUntilSized() {
        TBitmap bitmap;
        bitmap.SetScale(2);
        QCOMPARE(bitmap.Scale(), 2);
        bitmap.SetSize(4, 3);
        QCOMPARE(bitmap.Width(), 4);
        QCOMPARE(bitmap.Canvas().Scale(), 2);
        QCOMPARE(bitmap.Image().size(), QSize(8, 6));
    }

    // Reserved memory is taken only by a resize to its size and density, and what it gives is
    // the same white picture a resize without it gives.
    void reserveServesOnlyItsOwnSize_data() {
        QTest::addColumn<QSize>("reserved");
        QTest::addColumn<int>("reservedScale");
        QTest::addColumn<QSize>("sized");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same size") << QSize(5, 4) << 1 << QSize(5, 4) << true;
        QTest::newRow("same size, double density") << QSize(5, 4) << 2 << QSize(5, 4) << true;
        // Both sizes have 20 pixels, so a match on the amount of memory alone would wrongly take
        // the reserve.
        QTest::newRow("other size") << QSize(5, 4) << 1 << QSize(4, 5) << false;
        // The reserve holds 10 x 8 real pixels, the same numbers as the logical size asked for. At
        // scale 2 that size needs 20 x 16, so the reserve must not be taken.
        QTest::newRow("other density") << QSize(5, 4) << 2 << QSize(10, 8) << false;
        QTest::newRow("nothing") << QSize(0, 0) << 1 << QSize(3, 3) << false;
    }
    void reserveServesOnlyItsOwnSize() {
        QFETCH(QSize, reserved);
        QFETCH(int, reservedScale);
        QFETCH(QSize, sized);
        QFETCH(bool, taken);
        TBitmap bitmap;
        int changes = 0;
        bitmap.OnChange = [&] { ++changes; };
        bitmap.Reserve(reserved.width(), reserved.height(), reservedScale);
        QCOMPARE(bitmap.Reserved(), !reserved.isEmpty());
        QVERIFY(bitmap.Empty()); // nothing shows of a reserve
        QCOMPARE(changes, 0);
        bitmap.SetScale(reservedScale);
        bitmap.SetSize(sized.width(), sized.height());
        QCOMPARE(bitmap.Image().size(), sized * reservedScale);
        QCOMPARE(bitmap.Canvas().Scale(), reservedScale);
        // Memory from the reserve has to be whitened like fresh memory.
        for (int y = 0; y < sized.height(); ++y)
            for (int x = 0; x < sized.width(); ++x)
                QCOMPARE(TColor(bitmap.Canvas().Pixels(x, y)), clWhite);
        // A fitting resize uses the reserve up; one that does not fit leaves it in place for
        // later.
        QCOMPARE(bitmap.Reserved(), !reserved.isEmpty() && !taken);
    }

    // The picture passes on changes made directly to its inner bitmap: Assign gives the first
    // notice and resizing that bitmap the second. Drawing on the source sheet in between gives
    // none.
    void pictureNotifiesEveryChange() {
        TBitmap sheet;
        QVERIFY(sheet.LoadFromResourceID(101));
        TPicture picture;
        int changes = 0;
        picture.OnChange = [&] { ++changes; };
        picture.Assign(sheet);
        QCOMPARE(changes, 1);
        QCOMPARE(picture.Bitmap().Width(), 64);
        sheet.Canvas().Pixels(0, 0) = 0x123456; // a copy: the source may change freely
        QVERIFY(picture.Bitmap().Canvas().Pixels(0, 0) != TColor(0x123456));
        picture.Bitmap().SetSize(32, 32);
        QCOMPARE(changes, 2);
    }

    void timerTicksOnlyWhenEnabledWithIntervalAndHandler() {
#ifdef KELVANE_NODE_NO_TIMERS
        // The macro doubles as the skip message, so it must be defined as a string. QSKIP leaves
        // the test at once.
        QSKIP(KELVANE_NODE_NO_TIMERS);
#endif
        // A new timer is already enabled with an interval above zero, so setting the handler alone
        // makes it active. An interval of 0 stops it without clearing the enabled state: setting 5
        // starts it again.
        TTimer timer;
        QVERIFY(!timer.Active()); // no handler yet
        int ticks = 0;
        timer.SetOnTimer([&] { ++ticks; });
        QVERIFY(timer.Active());
        timer.SetInterval(0);
        QVERIFY(!timer.Active());
        timer.SetInterval(5);
        QVERIFY(timer.Active());
        timer.SetEnabled(false);
        QVERIFY(!timer.Active());
        timer.SetEnabled(true);
        QVERIFY(QTest::qWaitFor([&] { return ticks >= 2; })); // ticks come through the event loop
        // An interval that is too long is cut to MaxInterval, and reading it back gives the cut
        // value.
        timer.SetInterval(0xFFFFFFFFu);
        QCOMPARE(timer.Interval(), TTimer::MaxInterval);
    }

    void timerRestartsOnlyOnNewValues() {
#ifdef KELVANE_NODE_NO_TIMERS
        QSKIP(KELVANE_NODE_NO_TIMERS);
#endif
        TTimer timer;
        int ticks = 0;
        timer.SetOnTimer([&] { ++ticks; });
        timer.SetInterval(300);
        // Writing the same interval again and again must not keep pushing the tick away.
        QElapsedTimer clock;
        clock.start();
        // The writes come about every 20 ms. If each one restarted the 300 ms count, no tick would
        // ever come and the loop would run out at 3000 ms with ticks still 0.
        while (ticks == 0 && clock.elapsed() < 3000) {
            timer.SetInterval(300);
            timer.SetEnabled(true);
            QTest::qWait(20);
        }
        QVERIFY(ticks > 0);
        // A new value restarts the count: changing it every 20 ms keeps the tick away.
        ticks = 0;
        // 20 rounds of 20 ms take at least 400 ms, longer than either interval, so a timer that
        // was not restarted would have ticked. Alternating 301 and 300 makes each write a new
        // value.
        for (int k = 0; k < 20; ++k) {
            timer.SetInterval(k % 2 ? 300 : 301);
            QTest::qWait(20);
        }
        QCOMPARE(ticks, 0);
    }

    void randomIsRepeatableAndInRange() {
        TRandom random(7);
        // With a seed given, Randomize goes back to the start of the same sequence, which is why
        // the second run below must repeat the first.
        random.Randomize();
        std::vector<int> first;
        for (int k = 0; k < 1000; ++k)
            first.push_back(random.Random(7));
        // Another sequence in between disturbs nothing: each owner has its own.
        TRandom other(7);
        other.Randomize();
        QCOMPARE(other.Random(7), first[0]);
        random.Randomize();
        for (int k = 0; k < 1000; ++k)
            QCOMPARE(random.Random(7), first[static_cast<std::size_t>(k)]);
        std::array<int, 7> seen{};
        for (int v : first) {
            QVERIFY(v >= 0 && v < 7);
            ++seen[static_cast<std::size_t>(v)];
        }
        // 1000 draws over 7 values average about 143 each, so 100 leaves room for chance. The seed
        // is fixed, so the counts do not vary from run to run.
        for (int count : seen)
            QVERIFY(count > 100); // every value comes, roughly evenly
        // An empty or negative range gives 0 rather than a division by zero or a negative result.
        QCOMPARE(random.Random(0), 0);
        QCOMPARE(random.Random(-5), 0);
        // From the clock, two sequences differ.
        TRandom clockA, clockB;
        clockA.Randomize();
        // Lets the clock move on, so that the two generators do not start from the same time.
        QTest::qWait(2);
        clockB.Randomize();
        std::vector<int> a, b;
        for (int k = 0; k < 20; ++k) {
            a.push_back(clockA.Random(1000));
            b.push_back(clockB.Random(1000));
        }
        QVERIFY(a != b);
    }

    // Format returns a text without a placeholder unchanged and ignores the number. StringReplace
    // replaces all matches whatever their case, and an empty pattern matches nothing.
    void text() {
        QCOMPARE(Format("得分:%d", 0), std::string("得分:0"));
        QCOMPARE(Format("得分:%d", -45), std::string("得分:-45"));
        QCOMPARE(Format("none", 3), std::string("none"));
        QCOMPARE(StringReplace("a $V$ b $v$", "$V$", "2.9"), QString("a 2.9 b 2.9"));
        QCOMPARE(StringReplace("plain", "$V$", "2.9"), QString("plain"));
        QCOMPARE(StringReplace("plain", "", "2.9"), QString("plain"));
    }

    void keyCodes_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("code");
        QTest::newRow("Return") << int(Qt::Key_Return) << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 13;
        QTest::newRow("Space") << int(Qt::Key_Space) << 32;
        QTest::newRow("Left") << int(Qt::Key_Left) << 37;
        QTest::newRow("Up") << int(Qt::Key_Up) << 38;
        QTest::newRow("Right") << int(Qt::Key_Right) << 39;
        QTest::newRow("Down") << int(Qt::Key_Down) << 40;
        // For letters and digits Qt's code is the character's own upper-case code, so the number
        // passes through unchanged.
        QTest::newRow("letter") << int(Qt::Key_Q) << int('Q');
        QTest::newRow("digit") << int(Qt::Key_5) << int('5');
        QTest::newRow("F1") << int(Qt::Key_F1) << 112;
        // Characters whose Qt codes equal the game's keys must not pass for them.
        QTest::newRow("percent") << int(Qt::Key_Percent) << 0;
        // Qt's codes for percent, ampersand, apostrophe and left parenthesis are 37 to 40, the
        // same numbers as Left, Up, Right and Down. Passing them through would let typed
        // punctuation move the piece.
        QTest::newRow("ampersand") << int(Qt::Key_Ampersand) << 0;
        QTest::newRow("apostrophe") << int(Qt::Key_Apostrophe) << 0;
        QTest::newRow("paren") << int(Qt::Key_ParenLeft) << 0;
        // Qt reports the Return key under a different, much larger code, so a plain 13 is no key
        // press and must not count as Return.
        QTest::newRow("carriage return char") << 13 << 0;
        QTest::newRow("unknown") << int(Qt::Key_unknown) << 0;
    }
    void keyCodes() {
        QFETCH(int, qtKey);
        QFETCH(int, code);
        QCOMPARE(VirtualKeyFromQt(qtKey), code);
    }
};

// This main creates the application object that the font and timer tests need; a main without the
// GUI part would not do for drawing text.
QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
