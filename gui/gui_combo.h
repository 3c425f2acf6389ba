// tcGuiCombo (kind 9): a text field with up/down arrows; styles DROP (a list
// window opens), ROLL (arrows step the selection), USER (arrows report steps).
// tcComboPopup is the drop-down list window. Owned by the bench's list; GUI
// thread only.
#pragma once

#include "gui_object.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class tcGuiImage;
class tcGuiCombo;

// Colours shared by combo and list box, in skin attribute order.
struct tcGuiListColors
{
    uint32_t fg = 0xFFC0C0C0u, bg = 0xFF000000u;
    uint32_t fg_list = 0xFF808080u, bg_list = 0xFF000000u;
    uint32_t fg_select = 0xFFC0C0C0u, bg_select = 0xFF000080u;
    uint32_t fg_hilite = 0xFFC08080u, bg_hilite = 0xFF000000u;
    uint32_t bg_rail = 0xFF202020u;
};

class tcComboPopup : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RAIL_W = 12;
    tcComboPopup(tcGuiCombo *combo, QWidget *parent);
    int rows() const { return m_rows; }
    int row_height() const { return m_row_h; }
    int top() const { return m_top; }
    // The combo is going away: no further calls on it.
    void detach() { m_combo = nullptr; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int max_top() const;
    tcGuiCombo *m_combo;
    int m_rows;
    int m_row_h;
    int m_width;
    int m_rail_w; // RAIL_W at the panel's scale
    bool m_rail;
    int m_top = 0; // first row shown
    bool m_rail_pressed = false;
    int m_rail_y = 0;
};

class tcGuiCombo final : public tcGuiObject
{
public:
    enum Style { DROP = 0, ROLL = 1, USER = 2 };

    tcGuiCombo(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    void prepare() override;
    void paint(QPainter &p) override;
    bool left_press(int x, int y) override;
    void release(int x, int y) override;
    void drag(int x, int y, int modifiers) override;
    void hover(int x, int y, int modifiers) override;
    void tick() override;
    void double_click(int x, int y) override;
    bool accepts_hover() const override { return true; }
    bool accepts_double_click() const override { return m_editable || m_dclickable; }

    // Clamps to the list; when changed stores it, notifies when asked, repaints.
    void set_selection(int index, bool notify);
    int selection() const { return m_selected; }
    void set_items(const QStringList &items);
    const QStringList &items() const { return m_items; }
    bool set_style_word(const char *word);
    int frame() const; // arrow image frame
    tcComboPopup *popup() const { return m_popup; }
    // Text shown in the USER style (the caption is separate).
    void set_user_text(const QString &text);
    ~tcGuiCombo() override;

    QStringList m_items;
    int m_selected = 0;
    int m_arrow_w = 16;
    tcGuiImage *m_image = nullptr;
    int m_rows = 4;
    int m_style = USER;
    bool m_popup_open = false;
    bool m_pressed = false;
    bool m_repeat = false;
    bool m_reverse = false;
    bool m_up_hot = false, m_down_hot = false;
    int m_ticks = 0;
    bool m_editable = false, m_dclickable = false;
    tcGuiListColors m_colors;
    tcFontRecord *m_dfont = nullptr;
    QString m_units;
    QString m_pattern = QStringLiteral("-?\\d*\\.\\d+");
    tcGuiChangeCallback m_select = nullptr;
    tcGuiTextCallback m_text_entered = nullptr;
    tcGuiClickCallback m_dclick = nullptr;

private:
    friend class tcComboPopup;
    void step(int d);
    int arrow_at(int x, int y) const; // 0 none, 1 up, 2 down
    QPointer<tcComboPopup> m_popup;
    bool m_press_up = false;
    QString m_user_text;
};
