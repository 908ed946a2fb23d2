// A read-only, borderless, centred, word-wrapping text box for guidance messages.
// It keeps the text exactly as given ("\r\n" line breaks included) and shows it
// with ordinary line breaks.
#pragma once

#include <QLabel>

class MemoBox : public QLabel {
    Q_OBJECT
public:
    explicit MemoBox(QWidget* parent = nullptr);

    QString Text() const { return m_text; }
    void setText(const QString& text);

private:
    QString m_text;
};
