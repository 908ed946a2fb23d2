// Creation and destruction of the main window, the binding of its events to their
// handlers, and the busy gate that keeps cable operations from overlapping.
#include "MainWindow.h"

#include "toolkit/ApplicationServices.h"
#include "toolkit/HandlerGuard.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QShortcut>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QtMath>

namespace {
// The serial component's watcher thread hands its events to the user-interface thread.
void dispatchToUserInterface(std::function<void()> call)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

constexpr int clientWidth = 380;
constexpr int clientHeight = 265;
constexpr int statusBarHeight = 19;
constexpr int memoGapAboveActivate = 2;
constexpr int captionAir = 2;  // pixels between a caption and its button's edges, both sides together

// The stand-in font runs wider than the design's: a button whose caption would touch its
// edges grows to the right.
void widenToCaption(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    const QString caption = QString(button->text()).remove(QLatin1Char('&'));
    const int needed = qCeil(QFontMetricsF(button->font()).horizontalAdvance(caption)) + captionAir;
    if (needed > room)
        button->resize(button->width() + needed - room, button->height());
}
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::MainWindow>())
{
    ui->setupUi(this);
    storeDefaultButton = ui->storeDefaultButton;
    activateButton = ui->activateButton;
    resetButton = ui->resetButton;
    exitButton = ui->exitButton;
    supplyChoices = ui->supplyChoices;
    statusBar = ui->statusBar;
    portList = ui->portList;
    portListLabel = ui->portListLabel;
    powerOffButton = ui->powerOffButton;
    guidanceText = ui->guidanceText;
    portRefreshTimer = new QTimer(this);
    m_waiting = std::make_unique<core::SlicedWaiting>(dispatchToUserInterface, [] { Application().processMessages(); });
    serialPort = std::make_unique<SerialPort>(m_waiting->dispatcher());
    m_waiting->watch(*serialPort);
    m_channel = std::make_unique<core::CommandChannel>(*serialPort, m_cableLink, m_cableLink);

    applyDesignSettings();
    bindEvents();
    runGuarded([this] { initialize(this); });
}

MainWindow::~MainWindow() = default;

void MainWindow::applyDesignSettings()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    // Status panels keep their design widths; a condensed face lets port names such as
    // ttyUSB0 and the identity fit where the design's narrower font would, and a hair less
    // letter spacing keeps the identity with its version whole in the last panel while the
    // window has its design width.
    QFont statusFont(QStringLiteral("DejaVu Sans Condensed"));
    statusFont.setStyleHint(QFont::SansSerif);
    statusFont.setPixelSize(11);
    statusFont.setLetterSpacing(QFont::PercentageSpacing, 99);
    statusBar->setFont(statusFont);

    setFixedSize(clientWidth, clientHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);

    // The stand-in font may run wider than the design's; the label grows rather than clips.
    portListLabel->resize(qMax(portListLabel->width(), portListLabel->sizeHint().width()), portListLabel->height());
    for (QPushButton* button : {activateButton, resetButton, powerOffButton, exitButton, storeDefaultButton})
        widenToCaption(button);
    // It also wraps the longest guidance into four lines: the text box takes the free room
    // down to Activate.
    guidanceText->resize(guidanceText->width(), activateButton->y() - memoGapAboveActivate - guidanceText->y());

    guidanceText->setText(QStringLiteral("Please select the TARVO K7 USB cable..."));
    portList->setAccessibleName(portListLabel->text());

    supplyChoices->setItems({"Stop", "4.5V", "5.2V", "5.5V", "8V", "10.4V"});
    supplyChoices->setVisible(false);
    resetButton->setVisible(false);
    storeDefaultButton->setVisible(false);

    statusBar->setPanels({50, 90, 65, 42, 50}, {"COM123", " NOT Connected", " Power OFF", " 10.4V", ""},
                          {"PortPanel", "LinkPanel", "PowerPanel", "VoltagePanel", "IdentityPanel"},
                          {"Serial port", "Link to the relay", "Cable supply", "Voltage on pin 9", "Cable identity"});
    statusBar->setGeometry(0, clientHeight - statusBarHeight, clientWidth, statusBarHeight);

    portRefreshTimer->setInterval(1000);
    portRefreshTimer->stop();

    serialPort->setDeviceName("Com1");
    serialPort->setBaudRate(300);
    serialPort->readTimeoutMs = 500;
    serialPort->writeTimeoutMs = 100;
    serialPort->setMonitoredEvents(allSerialEvents);
}

template <class Source, class Signal>
void MainWindow::bind(Source* source, Signal signal, void (MainWindow::*handler)(QObject*))
{
    connect(source, signal, this, [this, source, handler] { runGuarded([&] { (this->*handler)(source); }); });
}

void MainWindow::bindEvents()
{
    bind(activateButton, &QPushButton::clicked, &MainWindow::onActivateClicked);
    bind(supplyChoices, &ItemRadioGroup::itemSelected, &MainWindow::onSupplyChoiceClicked);
    bind(resetButton, &QPushButton::clicked, &MainWindow::onResetClicked);
    bind(storeDefaultButton, &QPushButton::clicked, &MainWindow::onStoreDefaultClicked);
    bind(powerOffButton, &QPushButton::clicked, &MainWindow::onPowerOffClicked);
    bind(exitButton, &QPushButton::clicked, &MainWindow::onExitClicked);
    bind(portList, &ChoiceListBox::userSelected, &MainWindow::onPortChosen);
    bind(portRefreshTimer, &QTimer::timeout, &MainWindow::refreshPortList);
    connect(statusBar, &PanelStatusBar::mouseDown, this,
            [this](Qt::MouseButton button, MouseModifiers shift, int x, int y) {
                runGuarded([&] { onStatusBarMouseDown(statusBar, button, shift, x, y); });
            });
    auto* expertKeys = new QShortcut(expertRevealKeys, this);
    connect(expertKeys, &QShortcut::activated, this, [this] { runGuarded([this] { revealExpertControlsByKeyboard(); }); });

    serialPort->onCtsChanged = [this](SerialPort*) { runGuarded([&] { applyStateRules(nullptr); }); };
    serialPort->onDsrChanged = [this](SerialPort*) { runGuarded([&] { applyStateRules(nullptr); }); };
}

void MainWindow::initialize(QObject*)
{
    // Indent the options so that their right edges stay where the group put them.
    for (int i = 0; i < supplyChoices->itemCount(); ++i) {
        QRadioButton* option = supplyChoices->button(i);
        option->setGeometry(option->x() + 10, option->y(), option->width() - 10, option->height());
    }

    lastPortEntry.clear();
    cableDetected = 0;
    updatingSupplyChoice = 0;
    applyStateRules(nullptr);
}

void MainWindow::onExitClicked(QObject*)
{
    close();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing a window forgets any keyboard use; the focused control is marked from the
    // start all the same, not only after the first Tab key.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (!event->spontaneous())
        runGuarded([this] { refreshPortList(this); });
}

bool MainWindow::runCloseCheck()
{
    bool canClose = true;
    const bool ended = runGuarded([&] { closeCheck(this, canClose); });
    return ended && canClose;
}

// A failure inside the close check keeps the window open; otherwise it closes.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (runCloseCheck())
        event->accept();
    else
        event->ignore();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    statusBar->setGeometry(0, height() - statusBarHeight, width(), statusBarHeight);
}

bool MainWindow::takeBusyGate()
{
    if (operationRunning)
        return false;
    operationRunning = true;
    return true;
}

void MainWindow::releaseBusyGate()
{
    operationRunning = false;
}

void MainWindow::showBusyCursor()
{
    m_busyCursorControl = focusWidget();
    if (m_busyCursorControl)
        m_busyCursorControl->setCursor(Qt::WaitCursor);
}

// The hourglass goes off the control that got it, even if the focus moved meanwhile.
void MainWindow::restoreCursor()
{
    if (m_busyCursorControl)
        m_busyCursorControl->unsetCursor();
    m_busyCursorControl = nullptr;
}

QString MainWindow::selectedPortEntry() const
{
    const QListWidgetItem* selected = portList->currentItem();
    return selected ? selected->text() : QString();
}

QString MainWindow::selectedPortName() const
{
    return selectedPortEntry().section(QLatin1Char(' '), 0, 0);
}

void MainWindow::showSupplyStatus(const std::string& PowerState, const std::string& VoltageText)
{
    setPanelText(VoltagePanel, QString::fromLatin1(" " + VoltageText));
    setPanelText(PowerPanel, QString::fromLatin1(" Power " + PowerState));
}

QString MainWindow::identityPanelText(const std::string& identity, const std::string& version)
{
    return QString::fromLatin1(" " + identity + " " + version + " detected.");
}
