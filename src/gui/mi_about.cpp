/*
 * The about dialog: built from its .ui, then applyDesign fixes its size, loads the pictures, sets
 * texts and styles, and connects the buttons. Left-button releases on the link label and on every
 * picture but Image1 reach eventFilter, which calls the matching handler; most handlers open an
 * address from settings. The copy buttons put an e-mail address on the clipboard and flash a
 * confirmation label for a second. Each time the dialog is shown it is centred on the primary
 * screen.
 */
#include "mi_about.h"

#include "common/delay.h"
#include "common/qt_text.h"
#include "common/resources.h"
#include "core/settings.h"
#include "ui_mi_about.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <string_view>

namespace quenvo {

namespace {

// Shows `label` while a second passes. A click during the wait runs inside it: it shows
// the label again and waits its own second; the first wait then ends at once.
void flash(QLabel* label) {
    label->setVisible(true);
    Delay(1000);
    label->setVisible(false);
}

} // namespace

TForm_about::TForm_about(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::TForm_about>()) {
    // An owned window is still a window of its own, not a child widget.
    setWindowFlag(Qt::Window);
    // Before setupUi, so that the pictures named in the .ui are found in the resources.
    EnsureResources();
    ui_->setupUi(this);
    applyDesign();
    FormCreate();
}

TForm_about::~TForm_about() = default;

void TForm_about::applyDesign() {
    // A dialog border: the window keeps its designed size.
    setFixedSize(920, 610);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setWindowIcon(QIcon(Picture("store_logo.png")));
    setStyleSheet(QStringLiteral("QDialog#TForm_about { background-color: #FFFFFF; }"));

    // Each label paired with the image it shows.
    const std::pair<QLabel*, const char*> pictures[] = {
        {ui_->Image1, "maker_logo.png"},   {ui_->Image2, "social.png"},
        {ui_->Image3, "microblog.png"},    {ui_->Image4, "donation.png"},
        {ui_->Image5, "contact_chat.png"}, {ui_->Image6, "contact_phone.png"},
        {ui_->Image7, "contact_mail.png"}, {ui_->Image8, "video_channel.png"},
        {ui_->Image9, "group.png"},        {ui_->Image10, "short_video.png"},
    };
    for (const auto& [label, name] : pictures) {
        label->setPixmap(Picture(name));
        // Every picture takes the size of its image.
        label->resize(label->pixmap().size());
        // Image1 has no link, so it is the only picture whose clicks are not filtered.
        if (label != ui_->Image1) {
            label->installEventFilter(this);
        }
    }
    // The home host's label is a link too, routed through eventFilter.
    ui_->Label3->installEventFilter(this);

    QFont title = ui_->Label1->font();
    title.setPixelSize(30);
    title.setBold(true);
    ui_->Label1->setFont(title);
    ui_->Label1->setStyleSheet(QStringLiteral("color: #1F3A8A;"));
    ui_->Label2->setText(ToQString(settings::kAboutCredits));
    ui_->Label2->setStyleSheet(QStringLiteral("color: #444444;"));
    ui_->Label3->setText(QString::fromStdString(settings::homeHost()));
    ui_->Label3->setStyleSheet(QStringLiteral("color: #0000FF; font-weight: bold;"));
    ui_->Edit1->setText(ToQString(settings::kAboutEmail1));
    ui_->Edit2->setText(ToQString(settings::kAboutEmail2));
    for (QLineEdit* edit : {ui_->Edit1, ui_->Edit2}) {
        edit->setStyleSheet(QStringLiteral("background: transparent;"));
    }
    for (QPushButton* copy : {ui_->BitBtn1, ui_->BitBtn2}) {
        copy->setIcon(QIcon(Picture("copy.png")));
        copy->setIconSize(QSize(16, 16));
        copy->setToolTip(QStringLiteral("Copiar"));
    }
    for (QLabel* copied : {ui_->Label6, ui_->Label7}) {
        copied->setStyleSheet(
            QStringLiteral("color: #008000; font-weight: bold; font-style: italic;"));
    }
    for (QLabel* heading : {ui_->Label4, ui_->Label5}) {
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
    }

    ui_->SpeedButton1->setStyleSheet(QStringLiteral(
        "QToolButton { background-color: #EEF1F6; border: 1px solid #C9D0DC; border-radius: 4px; }"
        "QToolButton:hover { background-color: #DDE5F3; }"
        "QToolButton:pressed { background-color: #C9D6EE; }"));

    connect(ui_->BitBtn1, &QPushButton::clicked, this, &TForm_about::BitBtn1Click);
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &TForm_about::BitBtn2Click);
    connect(ui_->SpeedButton1, &QToolButton::clicked, this, &TForm_about::SpeedButton1Click);
}

void TForm_about::showEvent(QShowEvent* event) {
    // Centred on the desktop, not on the owner.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame includes the window's border, so the whole window is centred; with no primary
        // screen the position is left alone.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

bool TForm_about::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release is handled; presses, other buttons and other events go on to
    // QDialog.
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        return QDialog::eventFilter(watched, event);
    }
    // The table must cover every object filtered in applyDesign; one missing from it passes its
    // clicks through unhandled.
    const std::pair<QObject*, void (TForm_about::*)()> links[] = {
        {ui_->Label3, &TForm_about::Label3Click}, {ui_->Image2, &TForm_about::Image2Click},
        {ui_->Image3, &TForm_about::Image3Click}, {ui_->Image4, &TForm_about::Image4Click},
        {ui_->Image5, &TForm_about::Image5Click}, {ui_->Image6, &TForm_about::Image6Click},
        {ui_->Image7, &TForm_about::Image7Click}, {ui_->Image8, &TForm_about::Image8Click},
        {ui_->Image9, &TForm_about::Image9Click}, {ui_->Image10, &TForm_about::Image10Click},
    };
    for (const auto& [widget, handler] : links) {
        if (watched == widget) {
            (this->*handler)();
            // True swallows the release, so the label does nothing else with it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_about::FormCreate() {}

void TForm_about::Label3Click() {
    OpenAddress(settings::kHomeUrl);
}

void TForm_about::Image2Click() {
    OpenAddress(settings::kAboutSocialUrl);
}

void TForm_about::Image3Click() {
    OpenAddress(settings::kAboutMicroblogUrl);
}

void TForm_about::Image4Click() {
    OpenAddress(settings::kAboutDonationUrl);
}

void TForm_about::Image5Click() {
    OpenAddress(settings::kAboutChatUrl);
}

void TForm_about::Image6Click() {
    OpenAddress(settings::kAboutPhoneChatUrl);
}

void TForm_about::Image7Click() {
    // A new message to the first address, its subject naming the store.
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    // Edit1's text as it is now, so an address the user edited is the one written to.
    mail.setPath(ui_->Edit1->text());
    mail.setQuery(QStringLiteral("subject=Consulta sobre Quenvo"));
    // FullyEncoded percent-encodes the subject's spaces for the mail handler.
    OpenAddress(mail.toString(QUrl::FullyEncoded));
}

void TForm_about::Image8Click() {
    OpenAddress(settings::kAboutVideoUrl);
}

void TForm_about::Image9Click() {
    OpenAddress(settings::kAboutGroupUrl);
}

void TForm_about::Image10Click() {
    OpenAddress(settings::kAboutShortVideoUrl);
}

void TForm_about::SpeedButton1Click() {
    close();
}

void TForm_about::BitBtn1Click() {
    // Copies the field as it is now, edits included, and then shows Label6 for a second.
    QGuiApplication::clipboard()->setText(ui_->Edit1->text());
    flash(ui_->Label6);
}

void TForm_about::BitBtn2Click() {
    QGuiApplication::clipboard()->setText(ui_->Edit2->text());
    // The same for the second address, confirmed with Label7.
    flash(ui_->Label7);
}

} // namespace quenvo
