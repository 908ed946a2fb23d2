// A read-only, borderless, centred, word-wrapping text box for guidance messages.
// It keeps the text exactly as given ("\r\n" line breaks included) and shows it
// with ordinary line breaks. Assistive technology reads the shown text as the box's
// name (a static text) and is told of every new text, as long as no accessible name is
// set in code; a focused box shows a focus frame.
#pragma once

#include <QLabel>

class GuidanceTextView : public QLabel {
    Q_OBJECT
public:
    explicit GuidanceTextView(QWidget* parent = nullptr);

    QString exactText() const { return m_text; }  // as given, "\r\n" included
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
