#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis where the room ends (a file name, a
// path, an error). The whole text stays readable in its tooltip and accessible name.
class ElidedLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    // Where the ellipsis goes: the end for names, the middle for paths.
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    int lineHeight() const;

    QString m_fullText;
    Qt::TextElideMode m_mode = Qt::ElideRight;
    bool m_textSet = false; // an empty text is a text too: set it once, then only changes
};
