// The locale's decimal separator, as the main window's summary and size column use it.
#include "common/qt_text.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <utility>

namespace quenvo {
namespace {

class LocaleDecimalSeparatorTest : public ::testing::Test {
  protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(LocaleDecimalSeparatorTest, FollowsTheLocaleWhenItIsOneAsciiCharacter) {
    const std::pair<QLocale, char> cases[] = {
        {QLocale(QLocale::Spanish, QLocale::Spain), ','},
        {QLocale(QLocale::Spanish, QLocale::Mexico), '.'},
        {QLocale(QLocale::German, QLocale::Germany), ','},
        {QLocale(QLocale::English, QLocale::UnitedStates), '.'},
        {QLocale::c(), '.'},
    };
    for (const auto& [locale, separator] : cases) {
        QLocale::setDefault(locale);
        EXPECT_EQ(LocaleDecimalSeparator(), separator) << locale.name().toStdString();
    }
}

TEST_F(LocaleDecimalSeparatorTest, AnUnwritableSeparatorFallsBackToAPoint) {
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // The Arabic decimal separator (U+066B), which the core's byte formatters cannot carry.
    ASSERT_EQ(arabic.decimalPoint(), QString(QChar(0x066B)));
    QLocale::setDefault(arabic);
    EXPECT_EQ(LocaleDecimalSeparator(), '.');
}

} // namespace
} // namespace quenvo
