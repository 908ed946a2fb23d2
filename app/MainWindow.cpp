// Creation of the main window, the binding of its events to their handlers, and the
// drawing of what the model shows.
#include "MainWindow.h"
#include "ExitSwitchOff.h"

#include "GuidanceTexts.h"

#include "toolkit/ApplicationServices.h"
#include "toolkit/HandlerGuard.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QShortcut>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QTimer>
#include <QScopedValueRollback>
#include <QtMath>

#include <array>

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

QString shownText(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QStringList shownLines(const std::vector<std::string>& lines)
{
    QStringList shown;
    shown.reserve(qsizetype(lines.size()));
    for (const std::string& line : lines)
        shown.append(QString::fromUtf8(line.data(), qsizetype(line.size())));
    return shown;
}
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::MainWindow>())
{
    ui->setupUi(this);
    m_portRefreshTimer = new QTimer(this);
    m_portRefreshTimer->setObjectName(QStringLiteral("portRefreshTimer"));
    m_waiting = std::make_unique<core::SlicedWaiting>(dispatchToUserInterface, [] { applicationServices().processMessages(); });
    serialPort = std::make_unique<SerialPort>(m_waiting->dispatcher());
    m_waiting->watch(*serialPort);
    m_channel = std::make_unique<core::CommandChannel>(*serialPort, *m_waiting, m_progress);

    applyDesignSettings();
    bindEvents();
    draw();
}

MainWindow::~MainWindow()
{
    exit_switch_off::disarm();
}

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
    ui->statusBar->setFont(statusFont);

    setFixedSize(clientWidth, clientHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);

    // The stand-in font may run wider than the design's; the label grows rather than clips.
    QLabel* listLabel = ui->portListLabel;
    listLabel->resize(qMax(listLabel->width(), listLabel->sizeHint().width()), listLabel->height());
    for (QPushButton* button :
         {ui->activateButton, ui->resetButton, ui->powerOffButton, ui->exitButton, ui->storeDefaultButton})
        widenToCaption(button);
    // It also wraps the longest guidance into four lines: the text box takes the free room
    // down to Activate.
    ui->guidanceText->resize(ui->guidanceText->width(),
                             ui->activateButton->y() - memoGapAboveActivate - ui->guidanceText->y());
    ui->portList->setAccessibleName(listLabel->text());

    QStringList captions;
    for (const std::string& label : core::supplyChoiceLabels)
        captions.append(shownText(label));
    ui->supplyChoices->setItems(captions);
    // Indent the options so that their right edges stay where the group put them.
    for (int i = 0; i < ui->supplyChoices->itemCount(); ++i) {
        QRadioButton* option = ui->supplyChoices->button(i);
        option->setGeometry(option->x() + 10, option->y(), option->width() - 10, option->height());
    }
    ui->supplyChoices->setVisible(false);
    ui->resetButton->setVisible(false);
    ui->storeDefaultButton->setVisible(false);

    ui->statusBar->setPanels({50, 90, 65, 42, 50}, {"COM123", " NOT Connected", " Power OFF", " 10.4V", ""},
                             {"PortPanel", "LinkPanel", "PowerPanel", "VoltagePanel", "IdentityPanel"},
                             {"Serial port", "Link to the relay", "Cable supply", "Voltage on pin 9", "Cable identity"});
    ui->statusBar->setGeometry(0, clientHeight - statusBarHeight, clientWidth, statusBarHeight);

    m_portRefreshTimer->setInterval(1000);

    serialPort->setMonitoredEvents(allSerialEvents);
}

template <class Source, class Signal>
void MainWindow::bind(Source* source, Signal signal, void (MainWindow::*handler)())
{
    connect(source, signal, this, [this, handler] {
        if (!m_drawing)
            runGuarded([&] { (this->*handler)(); });
    });
}

void MainWindow::bindEvents()
{
    bind(ui->activateButton, &QPushButton::clicked, &MainWindow::onActivateClicked);
    bind(ui->supplyChoices, &SupplyOptionGroup::itemSelected, &MainWindow::onSupplyChoiceClicked);
    bind(ui->resetButton, &QPushButton::clicked, &MainWindow::onResetClicked);
    bind(ui->storeDefaultButton, &QPushButton::clicked, &MainWindow::onStoreDefaultClicked);
    bind(ui->powerOffButton, &QPushButton::clicked, &MainWindow::onPowerOffClicked);
    bind(ui->exitButton, &QPushButton::clicked, &MainWindow::onExitClicked);
    bind(ui->portList, &ChoiceListBox::userSelected, &MainWindow::onPortChosen);
    bind(m_portRefreshTimer, &QTimer::timeout, &MainWindow::refreshPortList);
    connect(ui->statusBar, &PanelStatusBar::mouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers keys, bool doubleClick, int x, int y) {
                runGuarded([&] { onStatusBarMouseDown(button, keys, doubleClick, x, y); });
            });
    auto* expertKeys = new QShortcut(expertRevealKeys, this);
    connect(expertKeys, &QShortcut::activated, this, [this] { runGuarded([this] { revealExpertControlsByKeyboard(); }); });

    const auto linesChanged = [this](SerialPort*) {
        runGuarded([this] {
            m_model.linesChanged();
            draw();
        });
    };
    serialPort->onCtsChanged = linesChanged;
    serialPort->onDsrChanged = linesChanged;
}

void MainWindow::draw()
{
    const window::ShownWindow shown = m_model.shown();
    const QScopedValueRollback<bool> drawing(m_drawing, true);

    ChoiceListBox* list = ui->portList;
    if (!shown.portLines.empty()) {
        const QStringList lines = shownLines(shown.portLines);
        if (lines != list->lines())
            list->replaceLines(lines);
    }
    if (list->selectedIndex() != shown.selectedLine)
        list->setSelectedIndex(shown.selectedLine);

    const std::array<const std::string*, 5> panels = {&shown.portPanel, &shown.linkPanel, &shown.powerPanel,
                                                      &shown.voltagePanel, &shown.identityPanel};
    for (int panel = PortPanel; panel <= IdentityPanel; ++panel) {
        const QString text = shownText(*panels[std::size_t(panel)]);
        if (ui->statusBar->panelText(panel) != text)
            ui->statusBar->setPanelText(panel, text);
    }
    const QString guidance = shownText(shown.guidance);
    if (ui->guidanceText->exactText() != guidance)
        ui->guidanceText->setText(guidance);

    if (shown.expertVisible) {
        ui->supplyChoices->setVisible(true);
        ui->resetButton->setVisible(true);
        ui->storeDefaultButton->setVisible(true);
    }
    if (ui->supplyChoices->selectedIndex() != shown.supplyChecked)
        ui->supplyChoices->setSelectedIndex(shown.supplyChecked);
    setEnabledKeepingFocusHarmless(ui->supplyChoices, shown.supplyChoicesEnabled);
    setEnabledKeepingFocusHarmless(ui->resetButton, shown.resetEnabled);
    setEnabledKeepingFocusHarmless(ui->storeDefaultButton, shown.storeDefaultEnabled);
    setEnabledKeepingFocusHarmless(ui->activateButton, shown.activateEnabled);
    setEnabledKeepingFocusHarmless(ui->powerOffButton, shown.powerOffEnabled);

    if (shown.portRefreshRunning && !m_portRefreshTimer->isActive())
        m_portRefreshTimer->start();
    else if (!shown.portRefreshRunning && m_portRefreshTimer->isActive())
        m_portRefreshTimer->stop();
    drawBusyCursor(shown.busyCursor);
}

// A control that disables itself while it has the focus would hand it on along the Tab
// order, to Exit after Activate: one stray Space would then close the window and switch the
// relay off. The port list takes the focus instead.
void MainWindow::setEnabledKeepingFocusHarmless(QWidget* control, bool enabled)
{
    QWidget* focused = QApplication::focusWidget();
    if (!enabled && focused && (focused == control || control->isAncestorOf(focused)))
        ui->portList->setFocus(Qt::OtherFocusReason);
    control->setEnabled(enabled);
}

// Hourglass on the control that holds the focus for the run of an operation; it goes off
// the control that got it, even if the focus moved meanwhile.
void MainWindow::drawBusyCursor(bool busy)
{
    if (busy && !m_busyCursorControl) {
        m_busyCursorControl = focusWidget();
        if (m_busyCursorControl)
            m_busyCursorControl->setCursor(Qt::WaitCursor);
    } else if (!busy && m_busyCursorControl) {
        m_busyCursorControl->unsetCursor();
        m_busyCursorControl = nullptr;
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing a window forgets any keyboard use; the focused control is marked from the
    // start all the same, not only after the first Tab key.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (!event->spontaneous())
        runGuarded([this] { refreshPortList(); });
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui->statusBar->setGeometry(0, height() - statusBarHeight, width(), statusBarHeight);
}
