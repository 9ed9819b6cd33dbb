#pragma once

#include "models/enums.h"

#include <QWidget>

// The square at the start of a plugin card: the category's symbol on an accent tint.
class CategoryTile final : public QWidget
{
    Q_OBJECT

public:
    explicit CategoryTile(PluginCategory category, QWidget *parent = nullptr);

    static QString iconName(PluginCategory category);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PluginCategory m_category;
};
