#include "Unit2.h"
#include "jobs/job_cell_delegate.h"
#include "ui_Unit2.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

namespace quenvo {
namespace {

// Hard-edged glyphs: every text pixel has exactly the pen's colour.
QFont PlainFont(bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QImage Draw(int column, const QString& text, QRect cell = QRect(0, 0, 200, 22)) {
    QImage image(220, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    VDTDrawNode(painter, cell, PlainFont(true), column, text);
    return image;
}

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

TEST(JobDrawingTest, OnlyTheStatusColumnIsColouredByExactStatusWords) {
    const QRgb black = qRgb(0, 0, 0);
    const struct {
        int Column;
        const char* Text;
        QRgb Colour;
    } cases[] = {
        {3, "instalando", qRgb(0, 0, 255)},
        {3, "cancelado", qRgb(255, 0, 0)},
        {3, "Exito", qRgb(0, 128, 0)},
        {3, "exito", black},
        {3, "Exito ", black},
        {3, "descargada completa", black},
        {3, "descargando 50%", black},
        {3, "ERROR", black},
        {0, "cancelado", black},
        {13, "Exito", black},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InkColours(Draw(c.Column, QString::fromUtf8(c.Text))), std::set<QRgb>{c.Colour})
            << c.Column << " " << c.Text;
    }
    EXPECT_TRUE(InkColours(Draw(14, "Exito")).empty());
    EXPECT_TRUE(InkColours(Draw(3, "")).empty());
}

TEST(JobDrawingTest, TextSitsInsideTheMarginsOnOneClippedLine) {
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
        VDTDrawNode(painter, QRect(0, 0, 200, 22), PlainFont(false), 0, QStringLiteral("Wwwww"));
    }
    EXPECT_EQ(InkBounds(Draw(0, QStringLiteral("Wwwww"))), InkBounds(plain));
}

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
    job.Status = "cancelado";
    QTreeView* tree = form.ui().VDT;
    tree->setFont(PlainFont());
    tree->header()->moveSection(tree->header()->visualIndex(3), 0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    tree->selectionModel()->select(tree->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QImage image = tree->viewport()->grab().toImage();
    const int statusRight =
        tree->header()->sectionViewportPosition(3) + tree->header()->sectionSize(3);
    bool redInStatus = false;
    bool redElsewhere = false;
    for (int y = 0; y < kJobRowHeight; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 0, 0)) {
                (x < statusRight ? redInStatus : redElsewhere) = true;
            }
        }
    }
    EXPECT_EQ(tree->header()->sectionViewportPosition(3), 0);
    EXPECT_TRUE(redInStatus);
    EXPECT_FALSE(redElsewhere);
}

TEST(JobDrawingTest, ADownloadingJobsStatusHasItsBarBehindTheText) {
    // A store of nothing: the window is drawn, never run.
    Store store(FolderStorePlace("", "", ""), {});
    TForm2 form(store);
    const struct {
        const char* Status;
        std::int64_t Done;
        std::int64_t Total;
        bool Wanted;
        double Filled; // the share of the bar filled; negative: no bar
    } cases[] = {
        {"descargando 25%", 250, 1000, true, 0.25},
        {"descargando 80%", 800, 1000, true, 0.8},
        {"descargando", 300, 0, true, -1},   // no size: no bar
        {"cancelado", 500, 1000, false, -1}, // stopped: no bar, red as designed
        {"", 0, 0, true, -1},                // not started
    };
    for (const auto& c : cases) {
        TInstallJob& job = form.AddJob();
        job.SoftwareName = "Programa";
        job.Status = c.Status;
        JoinRun(job);
        if (!c.Wanted) {
            LeaveRun(job);
        }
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
            EXPECT_EQ(fill, 0) << c.Status;
        } else {
            EXPECT_NEAR(rightmostFill, c.Filled * width, 3) << c.Status;
        }
        // The words keep their colour on top of the bar.
        if (*c.Status != '\0') {
            const QRgb colour = c.Wanted ? qRgb(0, 0, 0) : qRgb(255, 0, 0);
            EXPECT_TRUE(ink.count(colour) == 1) << c.Status;
        }
    }
}

} // namespace
} // namespace quenvo
