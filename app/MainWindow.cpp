// Creation of the main window, the binding of its events to the session, and the drawing
// of what the model shows.
#include "MainWindow.h"
#include "ExitSwitchOff.h"
#include "ShownText.h"

#include "DialogKeys.h"
#include "GuidanceTexts.h"
#include "SupplyTable.h"
#include "WindowDesign.h"

#include "toolkit/ApplicationServices.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QTimer>
#include <QScopedValueRollback>
#include <QtMath>

#include <array>

namespace app {

namespace design = window::design;

namespace {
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

QRect rectOf(const design::Rect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

QWidget* widgetFor(const Ui::MainWindow& ui, design::Control control)
{
    switch (control) {
    case design::Control::storeDefault: return ui.storeDefaultButton;
    case design::Control::activate: return ui.activateButton;
    case design::Control::reset: return ui.resetButton;
    case design::Control::exit: return ui.exitButton;
    case design::Control::supplyGroup: return ui.supplyChoices;
    case design::Control::portListLabel: return ui.portListLabel;
    case design::Control::portList: return ui.portList;
    case design::Control::powerOff: return ui.powerOffButton;
    case design::Control::guidance: return ui.guidanceText;
    case design::Control::statusBar: return ui.statusBar;
    }
    return nullptr;
}

void setCaption(QWidget* control, const QString& caption)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(caption);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(caption);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
}

template <class Texts>
QStringList shownTexts(const Texts& texts)
{
    QStringList shown;
    for (const char* text : texts)
        shown.append(QString::fromLatin1(text));
    return shown;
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

    applyDesignSettings();
    bindEvents();
    m_session.draw();
}

MainWindow::~MainWindow()
{
    exit_switch_off::disarm();
}

void MainWindow::applyDesignSettings()
{
    QFont font(QString::fromLatin1(design::fontFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(design::fontPixelHeight);
    setFont(font);
    // Status panels keep their design widths; a condensed face lets port names such as
    // ttyUSB0 and the identity fit where the design's narrower font would, and a hair less
    // letter spacing keeps the identity with its version whole in the last panel while the
    // window has its design width.
    QFont statusFont(QStringLiteral("DejaVu Sans Condensed"));
    statusFont.setStyleHint(QFont::SansSerif);
    statusFont.setPixelSize(design::fontPixelHeight);
    statusFont.setLetterSpacing(QFont::PercentageSpacing, 99);
    ui->statusBar->setFont(statusFont);

    setWindowTitle(QString::fromLatin1(design::title));
    setFixedSize(design::clientWidth, design::clientHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);

    QWidget* previousStop = nullptr;
    for (const design::ControlDesign& designed : design::controls) {
        QWidget* control = widgetFor(*ui, designed.control);
        control->setGeometry(rectOf(designed.rect));
        if (designed.text)
            setCaption(control, QString::fromLatin1(designed.text));
        if (designed.toolTip)
            control->setToolTip(QString::fromLatin1(designed.toolTip));
        if (designed.expert)
            control->setVisible(false);
        if (designed.tabStop) {
            if (previousStop)
                setTabOrder(previousStop, control);
            previousStop = control;
        }
    }

    // The stand-in font may run wider than the design's; the label grows rather than clips.
    QLabel* listLabel = ui->portListLabel;
    listLabel->resize(qMax(listLabel->width(), listLabel->sizeHint().width()), listLabel->height());
    for (QPushButton* button :
         {ui->activateButton, ui->resetButton, ui->powerOffButton, ui->exitButton, ui->storeDefaultButton})
        widenToCaption(button);
    ui->guidanceText->setGeometry(rectOf(design::guidanceRoom()));
    ui->portList->setAccessibleName(listLabel->text());

    QStringList captions;
    for (const std::string& label : core::supplyChoiceLabels)
        captions.append(shownText(label));
    QVector<QRect> places;
    for (int i = 0; i < int(captions.size()); ++i)
        places.append(rectOf(design::supplyOptionRect(i)));
    ui->supplyChoices->setItems(captions, places);

    ui->statusBar->setPanels(QVector<int>(design::statusPanelWidths.begin(), design::statusPanelWidths.end()),
                             shownTexts(design::statusPanelDesignTexts),
                             {"portPanel", "linkPanel", "powerPanel", "voltagePanel", "identityPanel"},
                             shownTexts(design::statusPanelMeanings));

    m_portRefreshTimer->setInterval(1000);
}

template <class Source, class Signal, class Handler>
void MainWindow::bind(Source* source, Signal signal, Handler handler)
{
    connect(source, signal, this, [this, handler] {
        if (!m_drawing)
            m_session.guarded(handler);
    });
}

void MainWindow::bindEvents()
{
    window::Session& session = m_session;
    bind(ui->activateButton, &QPushButton::clicked, [&session] { session.activateClicked(); });
    bind(ui->supplyChoices, &SupplyOptionGroup::itemSelected,
         [this] { m_session.supplyChoiceClicked(ui->supplyChoices->selectedIndex()); });
    bind(ui->resetButton, &QPushButton::clicked, [&session] { session.resetClicked(); });
    bind(ui->storeDefaultButton, &QPushButton::clicked, [&session] { session.storeDefaultClicked(); });
    bind(ui->powerOffButton, &QPushButton::clicked, [&session] { session.powerOffClicked(); });
    bind(ui->exitButton, &QPushButton::clicked, [this] { close(); });
    bind(ui->portList, &ChoiceListBox::userSelected, [this] { m_session.portChosen(ui->portList->selectedIndex()); });
    bind(m_portRefreshTimer, &QTimer::timeout, [&session] { session.portsMayHaveChanged(); });
    connect(ui->statusBar, &PanelStatusBar::mouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers keys, bool doubleClick, int x, int y) {
                m_session.guarded([&] { onStatusBarMouseDown(button, keys, doubleClick, x, y); });
            });
    auto* expertKeys = new QShortcut(expertRevealKeys, this);
    connect(expertKeys, &QShortcut::activated, this,
            [this] { m_session.guarded([this] { revealExpertControlsByKeyboard(); }); });
}

void MainWindow::draw(const window::ShownWindow& shown)
{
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
    for (int panel = portPanel; panel <= identityPanel; ++panel) {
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
// relay off; on the port list one stray arrow would choose another port (or none) and hide
// the supply it left on. The read-only guidance text takes the focus instead: no single
// key there changes the choice or the supply, and a screen reader reads the news.
void MainWindow::setEnabledKeepingFocusHarmless(QWidget* control, bool enabled)
{
    QWidget* focused = QApplication::focusWidget();
    if (!enabled && focused && (focused == control || control->isAncestorOf(focused)))
        ui->guidanceText->setFocus(Qt::OtherFocusReason);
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
        m_session.windowShown();
}

// A key comes here when the control with the focus did not take it: no control takes Enter
// or Escape (a push button here is no dialog's, so Enter does not click it by itself).
void MainWindow::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (modifiers != Qt::NoModifier || (!enter && event->key() != Qt::Key_Escape)) {
        QWidget::keyPressEvent(event);
        return;
    }
    auto* focusedButton = qobject_cast<QPushButton*>(focusWidget());
    switch (window::dialogKeyAction(enter ? window::DialogKey::Enter : window::DialogKey::Escape,
                                    focusedButton != nullptr, model().shown())) {
    case window::DialogKeyAction::PressFocusedButton: focusedButton->click(); break;
    case window::DialogKeyAction::Activate: ui->activateButton->click(); break;
    case window::DialogKeyAction::Close: ui->exitButton->click(); break;
    case window::DialogKeyAction::Nothing: break;
    }
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui->statusBar->setGeometry(0, height() - design::statusBarHeight, width(), design::statusBarHeight);
}

}  // namespace app
