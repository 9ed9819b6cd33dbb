#pragma once

#include "widgets/common/card.h"

class IconLabel;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// One row of a settings card: a symbol, a title with a smaller dimmed subtitle under it, and
// the row's controls on the right.
class SettingsRow final : public QWidget
{
    Q_OBJECT

public:
    SettingsRow(const QString &iconName, const QString &title, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    QString title() const;
    // Controls are laid out left to right at the row's right end.
    void addControl(QWidget *control);
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QHBoxLayout *m_controls;
};

// A rounded card of rows with a thin divider between rows (none after the last). White in
// the light theme, dark grey in the dark one.
class SettingsCard final : public Card
{
    Q_OBJECT

public:
    explicit SettingsCard(QWidget *parent = nullptr);

    SettingsRow *addRow(SettingsRow *row);
    // Any widget as a row of its own (a panel); dividers as for rows.
    QWidget *addWidget(QWidget *widget);
    // Rows shown only sometimes are hidden with their divider.
    void setRowVisible(QWidget *row, bool visible);

protected:
private:
    void refreshDividers();

    QVBoxLayout *m_layout;
    QList<QWidget *> m_rows;
    QList<QFrame *> m_dividers;
};
