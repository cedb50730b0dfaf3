/*
 * Checks how install jobs are worded and painted in the window's job list. StatusLook turns a
 * status and an optional percent into a word and a colour, and JobListModel gives that pair to
 * column 3 only. VDTDrawNode paints one cell's text into a QPainter. The helpers below draw a cell
 * onto a white image with a bold, non-antialiased font, then gather every non-white pixel as a set
 * of colours or as a bounding rectangle. The last two tests show a real TForm2, grab its tree's
 * viewport and scan the pixels for the status colour and for the bar fill kJobBarFill.
 */
#include "Unit2.h"
#include "jobs/job_cell_delegate.h"
#include "jobs/job_list_model.h"
#include "jobs/job_status_look.h"
#include "ui_Unit2.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>

namespace quenvo {
namespace {

// Hard-edged glyphs: every text pixel has exactly the pen's colour.
QFont PlainFont(bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    font.setBold(bold);
    // With antialiasing, glyph edges blend the pen colour with the white background, and
    // InkColours would then report many shades where the tests expect exactly one.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QImage Draw(int column, const QString& text, QRect cell = QRect(0, 0, 200, 22),
            const QColor& colour = QColor(0, 0, 0)) {
    // The image is larger than the default 200 by 22 cell, so ink drawn outside the cell would
    // still be found by the pixel scans.
    QImage image(220, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Every Draw call passes the bold font; the margin test compares this against a direct call
    // with the plain font.
    VDTDrawNode(painter, cell, PlainFont(true), column, text, colour);
    return image;
}

// Returns the set of distinct colours that are not pure white. An empty set means nothing was
// drawn. A black, non-antialiased word gives just {qRgb(0, 0, 0)}.
std::set<QRgb> InkColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                colours.insert(image.pixel(x, y));
            }
        }
    }
    return colours;
}

// Grows a rectangle from 1 by 1 rects at each non-white pixel. The default QRect is null, so its
// union with the first pixel's rect is that rect, and an image with no ink returns a null rect.
QRect InkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// The window's one wording of a status: each status's word and colour.
TEST(JobDrawingTest, EachStatusHasItsWordAndColour) {
    const QRgb black = qRgb(0, 0, 0);
    const struct {
        JobStatus Status;
        std::optional<std::int64_t> Percent;
        const char* Word;
        QRgb Colour;
    } cases[] = {
        {JobStatus::New, std::nullopt, "", black},
        {JobStatus::Downloading, std::nullopt, "descargando", black},
        {JobStatus::Downloading, 0, "descargando 0%", black},
        {JobStatus::Downloading, 50, "descargando 50%", black},
        {JobStatus::Downloading, 200, "descargando 200%", black},
        {JobStatus::Cancelled, std::nullopt, "cancelado", qRgb(255, 0, 0)},
        {JobStatus::Downloaded, std::nullopt, "descargada completa", black},
        {JobStatus::Installing, std::nullopt, "instalando", qRgb(0, 0, 255)},
        {JobStatus::Succeeded, std::nullopt, "Exito", qRgb(0, 128, 0)},
        {JobStatus::Failed, std::nullopt, "ERROR", black},
    };
    // The 200% case expects the percent to be printed as given, with no clamping, and New expects
    // an empty word.
    for (const auto& c : cases) {
        const JobStatusLook look = StatusLook(c.Status, c.Percent);
        EXPECT_EQ(look.word, c.Word);
        // Streaming the word names the failing case, since every colour check looks the same in
        // the output.
        EXPECT_EQ(look.colour.rgb(), c.Colour) << c.Word;
    }
}

// The model hands the status's word and colour to the "estado" column only; every other
// column is black, whatever it says. The drawing uses the colour it is given, exactly.
TEST(JobDrawingTest, OnlyTheStatusColumnIsColouredByStatus) {
    const QRgb black = qRgb(0, 0, 0);
    JobListModel model;
    const struct {
        JobStatus Status;
        std::optional<std::int64_t> Percent;
        // What the job's name and last flag say: words of a status, in other columns.
        const char* Name;
        const char* Word;
        QRgb Colour;
    } cases[] = {
        {JobStatus::Installing, std::nullopt, "instalando", "instalando", qRgb(0, 0, 255)},
        {JobStatus::Cancelled, std::nullopt, "cancelado", "cancelado", qRgb(255, 0, 0)},
        {JobStatus::Succeeded, std::nullopt, "Exito", "Exito", qRgb(0, 128, 0)},
        {JobStatus::New, std::nullopt, "exito", "", black},
        {JobStatus::Downloaded, std::nullopt, "Exito ", "descargada completa", black},
        {JobStatus::Downloading, 50, "cancelado", "descargando 50%", black},
        {JobStatus::Failed, std::nullopt, "Exito", "ERROR", black},
    };
    for (const auto& c : cases) {
        // Rows are appended in the table's order, so row n of the model is cases[n] in the
        // checking loop.
        TInstallJob& job = model.append();
        job.SoftwareName = c.Name;
        // The loop below expects column 0 and column 13 to show this value, so both are set to the
        // status-like name.
        job.Flag10 = c.Name;
        job.Status = c.Status;
        job.DownloadPercent = c.Percent;
    }
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        const auto& c = cases[row];
        // Column 3 is the status column, the only one whose foreground is expected to follow the
        // status.
        const QModelIndex status = model.index(row, 3);
        EXPECT_EQ(model.data(status, Qt::DisplayRole).toString(), QString::fromUtf8(c.Word));
        const QColor colour = model.data(status, Qt::ForegroundRole).value<QColor>();
        EXPECT_EQ(colour.rgb(), c.Colour) << c.Word;
        // An empty word draws no ink at all, which would make the one-colour check fail; the empty
        // case is drawn separately at the end.
        if (*c.Word != '\0') {
            // Drawing with exactly the colour the model returned must leave ink of that single
            // colour, so the painter neither blends nor replaces it.
            EXPECT_EQ(InkColours(Draw(3, QString::fromUtf8(c.Word), QRect(0, 0, 200, 22), colour)),
                      std::set<QRgb>{c.Colour})
                << c.Word;
        }
        // Names such as "Exito" or "cancelado" must still come out black here: the colour depends
        // on the column, not on the text.
        for (const int other : {0, 13}) {
            const QModelIndex index = model.index(row, other);
            EXPECT_EQ(model.data(index, Qt::DisplayRole).toString(), QString::fromUtf8(c.Name));
            EXPECT_EQ(model.data(index, Qt::ForegroundRole).value<QColor>().rgb(), black)
                << other << " " << c.Name;
        }
    }
    // Column 14 is expected to draw nothing, even for non-empty text and a non-black colour.
    EXPECT_TRUE(InkColours(Draw(14, "Exito", QRect(0, 0, 200, 22), QColor(0, 128, 0))).empty());
    EXPECT_TRUE(InkColours(Draw(3, "")).empty());
}

TEST(JobDrawingTest, TextSitsInsideTheMarginsOnOneClippedLine) {
    // The cell spans x 10 to 69. The ink must start at or after 10 plus the margin and end at or
    // before 69 minus the margin, so both margins hold. The newline must not add a second line
    // below the cell.
    const QRect cell(10, 0, 60, 22);
    const QImage image =
        Draw(0, QStringLiteral("Un nombre muy largo que no cabe\nen la celda"), cell);
    const QRect ink = InkBounds(image);
    EXPECT_GE(ink.left(), 10 + kJobTextMargin);
    EXPECT_LE(ink.right(), 70 - kJobTextMargin - 1);
    EXPECT_GE(ink.top(), 2);
    // Too narrow for both margins: nothing is drawn.
    EXPECT_TRUE(InkColours(Draw(0, QStringLiteral("Exito"), QRect(0, 0, 7, 22))).empty());
    // Bold is removed: the same text is as wide as in the plain font.
    QImage plain(220, 24, QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        QPainter painter(&plain);
        // The same text is drawn straight through VDTDrawNode with a non-bold font. Wide W glyphs
        // make any bold widening show in the bounds.
        VDTDrawNode(painter, QRect(0, 0, 200, 22), PlainFont(false), 0, QStringLiteral("Wwwww"),
                    QColor(0, 0, 0));
    }
    EXPECT_EQ(InkBounds(Draw(0, QStringLiteral("Wwwww"))), InkBounds(plain));
}

// A leading ampersand is expected to leave the same left edge and width as the text without it, so
// the ampersand itself draws nothing. Ink reaching lower shows an underline under the next
// character.
TEST(JobDrawingTest, AnAmpersandUnderlinesTheNextCharacter) {
    const QRect withMark = InkBounds(Draw(0, QStringLiteral("&Ab")));
    const QRect plain = InkBounds(Draw(0, QStringLiteral("Ab")));
    EXPECT_EQ(withMark.left(), plain.left());
    EXPECT_EQ(withMark.width(), plain.width());
    EXPECT_GT(withMark.bottom(), plain.bottom());
}

TEST(JobDrawingTest, AMovedStatusHeaderKeepsItsColour) {
    // A store of nothing: the window is drawn, never run.
    Store store(FolderStorePlace("", "", ""), {});
    TForm2 form(store);
    TInstallJob& job = form.AddJob();
    job.SoftwareName = "Zipper";
    job.Status = JobStatus::Cancelled;
    QTreeView* tree = form.ui().VDT;
    tree->setFont(PlainFont());
    // Logical column 3 is moved to visual position 0. The Cancelled red must then follow the
    // column to its new place instead of staying at the old position.
    tree->header()->moveSection(tree->header()->visualIndex(3), 0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The row is selected, so the red must also hold against the selection's highlight.
    tree->selectionModel()->select(tree->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QImage image = tree->viewport()->grab().toImage();
    // The status section now starts at 0, so every x left of this bound lies inside it.
    const int statusRight =
        tree->header()->sectionViewportPosition(3) + tree->header()->sectionSize(3);
    bool redInStatus = false;
    bool redElsewhere = false;
    // Only the first row is scanned, because the form holds a single job.
    for (int y = 0; y < kJobRowHeight; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 0, 0)) {
                (x < statusRight ? redInStatus : redElsewhere) = true;
            }
        }
    }
    // Confirms the move took effect; otherwise the red checks would not test a moved section.
    EXPECT_EQ(tree->header()->sectionViewportPosition(3), 0);
    EXPECT_TRUE(redInStatus);
    EXPECT_FALSE(redElsewhere);
}

TEST(JobDrawingTest, ADownloadingJobsStatusHasItsBarBehindTheText) {
    // A store of nothing: the window is drawn, never run.
    Store store(FolderStorePlace("", "", ""), {});
    TForm2 form(store);
    const struct {
        const char* Shown;
        JobStatus Status;
        std::optional<std::int64_t> Percent;
        std::int64_t Done;
        std::int64_t Total;
        bool Wanted;
        double Filled; // the share of the bar filled; negative: no bar
    } cases[] = {
        {"descargando 25%", JobStatus::Downloading, 25, 250, 1000, true, 0.25},
        {"descargando 80%", JobStatus::Downloading, 80, 800, 1000, true, 0.8},
        // no size: no bar
        {"descargando", JobStatus::Downloading, std::nullopt, 300, 0, true, -1},
        // stopped: no bar, red as designed
        {"cancelado", JobStatus::Cancelled, std::nullopt, 500, 1000, false, -1},
        {"", JobStatus::New, std::nullopt, 0, 0, true, -1}, // not started
    };
    for (const auto& c : cases) {
        TInstallJob& job = form.AddJob();
        job.SoftwareName = "Programa";
        job.Status = c.Status;
        job.DownloadPercent = c.Percent;
        // Every job joins the run. Jobs that are not wanted leave it again, which the cancelled
        // case needs to show its red word.
        JoinRun(job);
        if (!c.Wanted) {
            LeaveRun(job);
        }
        // Progress is reported only where bytes were done. With 250 of 1000 over one second, the
        // bar is expected to fill a quarter of the cell.
        if (c.Done > 0) {
            UpdateTransferProgress(job.Transfer, c.Done, c.Total, std::chrono::milliseconds(1000));
        }
    }
    QTreeView* tree = form.ui().VDT;
    tree->setFont(PlainFont());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The first row selected: the selection shows around the bar and the text stays black.
    tree->selectionModel()->select(tree->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QImage image = tree->viewport()->grab().toImage();
    // Only the status column's horizontal span is scanned in each row.
    const int left = tree->header()->sectionViewportPosition(3);
    const int width = tree->header()->sectionSize(3);
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        const auto& c = cases[row];
        const QRect cell = tree->visualRect(tree->model()->index(row, 3));
        int fill = 0;
        int rightmostFill = -1;
        std::set<QRgb> ink;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = left; x < left + width; ++x) {
                // Each row's pixels sort into three groups. Bar fill counts toward the bar and
                // records its rightmost x relative to the column. Near-black pixels, whose channel
                // sum is below 60, and pure red count as text ink. Everything else, such as the
                // background or the selection, is ignored.
                const QRgb pixel = image.pixel(x, y);
                if (pixel == kJobBarFill) {
                    ++fill;
                    rightmostFill = std::max(rightmostFill, x - left);
                } else if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 60 ||
                           pixel == qRgb(255, 0, 0)) {
                    ink.insert(pixel);
                }
            }
        }
        if (c.Filled < 0) {
            EXPECT_EQ(fill, 0) << c.Shown;
        } else {
            // The rightmost fill pixel must lie within 3 pixels of the filled share. For a
            // 200-pixel column at 0.25, that is 50 give or take 3.
            EXPECT_NEAR(rightmostFill, c.Filled * width, 3) << c.Shown;
        }
        // The words keep their colour on top of the bar.
        EXPECT_EQ(tree->model()->index(row, 3).data().toString(), QString::fromUtf8(c.Shown));
        if (*c.Shown != '\0') {
            // Row 0 is the selected one, so its black text is checked against the selection as
            // well as the bar.
            const QRgb colour = c.Wanted ? qRgb(0, 0, 0) : qRgb(255, 0, 0);
            EXPECT_TRUE(ink.count(colour) == 1) << c.Shown;
        }
    }
}

} // namespace
} // namespace quenvo
