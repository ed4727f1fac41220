// The form layer on Qt 6 Widgets: a form is a top-level QWidget, a label a
// QLabel, a list a QComboBox, a timer a QTimer, each made from its resource.
// Linking thermo_forms_qt makes it the program's widget set.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/forms/WidgetSet.h"

class QApplication;

namespace QtForms {

class Window : public QWidget, public Forms::FormPeer {
public:
    Window(const Forms::FormResource& resource, Forms::FormEvents& events);

    void Show() override;
    void Hide() override { hide(); }

    // Design pixels to this screen's pixels.
    int Scaled(int design) const;
    QRect Scaled(const Forms::TRect& design) const;
    QFont FontOf(const Forms::TFont& font) const;

    // The lists' places in the tab order.
    void PlaceInTabOrder(QWidget* control, int position);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceOnFirstShow();
    void CentreFrame();
    void FocusFirstInTabOrder();

    const Forms::FormResource& resource_;
    Forms::FormEvents& events_;
    bool shownBefore_ = false;
    bool centring_ = false;  // until the frame is known and centred
    std::vector<std::pair<int, QWidget*>> tabOrder_;
};

class Label : public QLabel, public Forms::LabelPeer {
public:
    Label(Window& form, const Forms::LabelResource& resource, const Forms::TFont& font);
    void SetCaption(const std::string& utf8) override;
};

class ComboBox : public QComboBox, public Forms::ComboBoxPeer {
public:
    ComboBox(Window& form, const Forms::ComboBoxResource& resource, const Forms::TFont& font,
             Forms::ComboBoxEvents& events);
    void SetItems(const std::vector<std::string>& utf8) override;
    void SetItemIndex(int index) override { setCurrentIndex(index); }
    void showPopup() override;

private:
    Forms::ComboBoxEvents& events_;
};

class Timer : public Forms::TimerPeer {
public:
    Timer(const Forms::TimerResource& resource, Forms::TimerEvents& events);
    void SetEnabled(bool enabled) override;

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

}  // namespace QtForms
