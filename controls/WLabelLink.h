#pragma once

#include <QLabel>
#include <QString>

// A text label that opens its LINK through the shell when it is clicked (left button
// pressed and released on the label).
//
// The click replaces the label's own click handling: OnClick exists, as on every label, but
// is never raised, so a handler connected to it has no effect.
class TWLabelLink final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWLabelLink)
    Q_PROPERTY(QString LINK READ LINK WRITE SetLINK)

public:
    explicit TWLabelLink(QWidget *parent = nullptr);

    const QString &LINK() const { return m_link; }
    void SetLINK(const QString &link) { m_link = link; }

    // The font colour (the label keeps its own palette).
    void SetFontColor(const QColor &color);

signals:
    void OnClick(QObject *sender);
    void OnMouseEnter(QObject *sender);
    void OnMouseLeave(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Opens LINK; the base label's click (and so OnClick) is not run.
    void Click();

private:
    QString m_link;
    bool m_pressed = false;
};
