// The form layer on Qt 6 Widgets: a form is a top-level QWidget, a label a
// QLabel, a list a QComboBox, a timer a QTimer. Linking thermo_forms_qt makes
// it the program's widget set.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "ui/forms/WidgetSet.h"

class QApplication;

namespace QtForms {

class Window : public QWidget, public Forms::FormPeer {
public:
    explicit Window(Forms::FormEvents& events);

    void SetPixelsPerInch(int ppi) override;
    void SetCaption(const std::string& utf8) override;
    void SetDesignPosition(int left, int top) override;
    void SetClientSize(int width, int height) override;
    void SetBorderStyle(Forms::TFormBorderStyle style) override;
    void SetBorderIcons(Forms::TBorderIcons icons) override;
    void SetFormStyle(Forms::TFormStyle style) override;
    void SetPosition(Forms::TPosition position) override;
    void SetColor(Forms::TColor color) override;
    void SetFont(const Forms::TFont& font) override;
    void Show() override;
    void Hide() override;

    // Design pixels to this screen's pixels.
    int Scaled(int design) const;
    QRect Scaled(const Forms::TRect& design) const;
    QFont FontOf(const Forms::TFont& font) const;
    QColor ColorOf(Forms::TColor color) const;

    // The lists' places in the tab order.
    void PlaceInTabOrder(QWidget* control, int position);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateFlags();
    void UpdateSize();
    void PlaceOnFirstShow();
    void AllowMinimiseFromTaskbar();

    Forms::FormEvents& events_;
    int pixelsPerInch_ = 96;
    int designLeft_ = 0, designTop_ = 0;
    int designWidth_ = 0, designHeight_ = 0;
    Forms::TFormBorderStyle borderStyle_ = Forms::TFormBorderStyle::bsSizeable;
    Forms::TBorderIcons borderIcons_ = Forms::biSystemMenu | Forms::biMinimize | Forms::biMaximize;
    Forms::TFormStyle formStyle_ = Forms::TFormStyle::fsNormal;
    Forms::TPosition position_ = Forms::TPosition::poDesigned;
    bool shownBefore_ = false;
    std::vector<std::pair<int, QWidget*>> tabOrder_;
};

class Label : public QLabel, public Forms::LabelPeer {
public:
    explicit Label(Window& parent);

    void SetBounds(const Forms::TRect& design) override;
    void SetCaption(const std::string& utf8) override;
    void SetFont(const Forms::TFont& font) override;
    void SetAlignment(Forms::TAlignment alignment) override;
    void SetLayout(Forms::TTextLayout layout) override;
    void SetTransparent(bool transparent) override;
    void SetWordWrap(bool wrap) override;

private:
    void UpdateAlignment();

    Window& window_;
    Forms::TAlignment alignment_ = Forms::TAlignment::taLeftJustify;
    Forms::TTextLayout layout_ = Forms::TTextLayout::tlTop;
};

class ComboBox : public QComboBox, public Forms::ComboBoxPeer {
public:
    ComboBox(Window& parent, Forms::ComboBoxEvents& events);

    void SetBounds(const Forms::TRect& design) override;
    void SetStyle(Forms::TComboBoxStyle style) override;
    void SetItems(const std::vector<std::string>& utf8) override;
    void SetItemIndex(int index) override;
    void SetItemHeight(int designHeight) override;
    void SetTabOrder(int position) override;
    void SetFont(const Forms::TFont& font) override;

private:
    Window& window_;
};

class Timer : public Forms::TimerPeer {
public:
    explicit Timer(Forms::TimerEvents& events);
    void Configure(bool enabled, int intervalMs) override;

private:
    QTimer timer_;
};

class Application : public Forms::ApplicationPeer {
public:
    Application();
    ~Application() override;

    void SetTitle(const std::string& utf8) override;
    void SetMainForm(Forms::FormPeer* form) override;
    void Run() override;
    void Quit() override;

private:
    void ShowTitle();

    std::unique_ptr<QApplication> app_;
    Window* mainForm_ = nullptr;
    QString title_;
    bool quit_ = false;
};

class WidgetSet : public Forms::WidgetSet {
public:
    std::unique_ptr<Forms::ApplicationPeer> CreateApplication() override;
    std::unique_ptr<Forms::FormPeer> CreateForm(Forms::FormEvents& events) override;
    std::unique_ptr<Forms::LabelPeer> CreateLabel(Forms::FormPeer& parent) override;
    std::unique_ptr<Forms::ComboBoxPeer> CreateComboBox(Forms::FormPeer& parent,
                                                        Forms::ComboBoxEvents& events) override;
    std::unique_ptr<Forms::TimerPeer> CreateTimer(Forms::TimerEvents& events) override;
};

// Sends whatever the window system connection has buffered, at once.
void FlushWindowSystem();

}  // namespace QtForms
