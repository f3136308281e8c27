/*
 * Builds and runs a small window with a picture on the left and a wrapped message on the right,
 * both labels on a drawn rounded background. One instance, made when first asked for, sits in a
 * function's static pointer that the static members fill, read or empty. Showing orders the window
 * front and starts a one-shot timer; that timer and a screen parameters notification both end in
 * autoClose(), which stops the timer and closes the window. The labels themselves hold the message
 * and picture, so these stay from one showing to the next until they are set again.
 */
#include "04_Quillan/Window/ZAMNotificationWindowController.h"

#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using platform::Rect;

namespace {

constexpr double kImageSide = 48.0;
constexpr double kMargin = 16.0;

} // namespace

namespace {

// Hands the pointer out by reference so that the three static members work on the same one; after
// a release the next sharedController() finds it empty and builds a new controller.
std::unique_ptr<ZAMNotificationWindowController>& sharedControllerStorage()
{
    static std::unique_ptr<ZAMNotificationWindowController> controller;
    return controller;
}

} // namespace

ZAMNotificationWindowController& ZAMNotificationWindowController::sharedController()
{
    auto& controller = sharedControllerStorage();
    if (!controller)
        controller = std::make_unique<ZAMNotificationWindowController>();
    return *controller;
}

ZAMNotificationWindowController* ZAMNotificationWindowController::existingSharedController()
{
    return sharedControllerStorage().get();
}

void ZAMNotificationWindowController::releaseSharedController()
{
    sharedControllerStorage().reset();
}

platform::Image ZAMNotificationWindowController::notificationBackground(platform::Size size)
{
    QImage image(static_cast<int>(size.width), static_cast<int>(size.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(platform::Color::notificationBackgroundFrameColor().toQColor(), 1));
    painter.setBrush(platform::Color::notificationBackgroundColor().toQColor());
    // The pen is 1 wide and centred on the path, so the half-pixel offset puts the outline on
    // whole pixels: at a width of 300 the path runs from 0.5 to 299.5 and the stroke fills 0 to
    // 300.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width - 1, size.height - 1), 10, 10);
    return platform::Image(image);
}

ZAMNotificationWindowController::ZAMNotificationWindowController()
    : m_window(std::make_unique<ZAMBorderlessWindow>(Rect(0, 0, kWidth, kHeight), 0, kWindowLevel, /*clear=*/true)),
      m_backgroundView(std::make_unique<ZAMToolBarImageView>())
{
    m_window->window().setRole(platform::WindowRole::Notification);
    m_window->showOnlyWhatIsDrawn();
    m_window->setIsNoCapture(true);
    m_backgroundView->setFrame(Rect(0, 0, kWidth, kHeight));
    m_backgroundView->setImage(notificationBackground(platform::Size(kWidth, kHeight)));
    m_window->contentView().addSubview(*m_backgroundView);
    m_imageView = new QLabel(m_backgroundView.get());
    // (80 - 48) / 2 puts the picture 16 below the top, equal to its left margin.
    m_imageView->setGeometry(static_cast<int>(kMargin), static_cast<int>((kHeight - kImageSide) / 2),
        static_cast<int>(kImageSide), static_cast<int>(kImageSide));
    m_imageView->setScaledContents(true);
    m_message = new QLabel(m_backgroundView.get());
    // Margin, picture, margin: 16 + 48 + 16 = 80, which leaves the message 300 - 80 - 16 = 204
    // wide.
    const int left = static_cast<int>(2 * kMargin + kImageSide);
    m_message->setGeometry(
        left, 0, static_cast<int>(kWidth) - left - static_cast<int>(kMargin), static_cast<int>(kHeight));
    m_message->setWordWrap(true);
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, platform::Color::messageTextColor().toQColor());
    m_message->setPalette(palette);
    m_observation = platform::NotificationCenter::defaultCenter().addObserver(ZAMDidChangeScreenParametersNotification,
        [this](const platform::Notification& notification) { screenDidChange(notification); });
}

ZAMNotificationWindowController::~ZAMNotificationWindowController()
{
    // The observer and the timer both call back through this object, so they go before the members
    // they use.
    platform::NotificationCenter::defaultCenter().removeObserver(m_observation);
    stopAutoCloseTimer();
    m_backgroundView.reset();
}

void ZAMNotificationWindowController::setMessage(const std::string& message)
{
    m_message->setText(QString::fromStdString(message));
}

std::string ZAMNotificationWindowController::message() const
{
    return m_message->text().toStdString();
}

void ZAMNotificationWindowController::setImage(const std::optional<platform::Image>& image)
{
    // No image gives a null pixmap, which empties the label; any other is stretched to the square
    // whatever its proportions.
    m_imageView->setPixmap(image ? QPixmap::fromImage(image->bitmap()) : QPixmap());
}

void ZAMNotificationWindowController::showWindow()
{
    m_window->window().orderFront();
    startAutoCloseTimer();
}

void ZAMNotificationWindowController::startAutoCloseTimer()
{
    stopAutoCloseTimer();
    m_autoCloseTimer = platform::TimerScheduler::main().scheduledTimer(kAutoCloseDelay, false, [this] { autoClose(); });
}

void ZAMNotificationWindowController::stopAutoCloseTimer()
{
    if (m_autoCloseTimer)
        m_autoCloseTimer->invalidate();
    m_autoCloseTimer.reset();
}

void ZAMNotificationWindowController::autoClose()
{
    stopAutoCloseTimer();
    m_window->window().close();
}

void ZAMNotificationWindowController::screenDidChange(const platform::Notification&)
{
    if (m_window->window().isVisible())
        autoClose();
}
