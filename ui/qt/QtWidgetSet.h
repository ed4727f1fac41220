// The form layer on Qt 6 Widgets: a form is a top-level QWidget, a label a
// QLabel, a list a QComboBox, a timer a QTimer, each made from its resource;
// the application, its timers and the status icon are in QtApplication.cpp.
// Linking thermo_forms_qt makes it the program's widget set.
#pragma once

#include <QWidget>

#include <utility>
#include <vector>

#include "ui/forms/Forms.h"

namespace QtForms {

class Window : public QWidget, public Forms::FormPeer {
public:
    Window(const Forms::FormResource& resource, Forms::TForm& events);

    void Show() override;
    void Hide() override { hide(); }
    std::unique_ptr<Forms::LabelPeer> CreateLabel(const Forms::LabelResource& r, const Forms::TFont& font) override;
    std::unique_ptr<Forms::ComboBoxPeer> CreateComboBox(const Forms::ComboBoxResource& r, const Forms::TFont& font,
                                                        Forms::TComboBox& events) override;

    // Design pixels to this screen's pixels.
    int Scaled(int design) const;
    QRect Scaled(const Forms::TRect& design) const;
    QFont FontOf(const Forms::TFont& font) const;

    // The lists' places in the tab order.
    void PlaceInTabOrder(QWidget* control, int position);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CentreFrame();
    void CentreUntilCentred();
    void FocusFirstInTabOrder();

    const Forms::FormResource& resource_;
    Forms::TForm& events_;
    bool shownBefore_ = false;
    // Looks left at where the frame stands, until it stands centred.
    static constexpr int kCentreChecks = 40;
    int centreChecks_ = 0;
    std::vector<std::pair<int, QWidget*>> tabOrder_;
};

// A tooltip keeps the text it opened with: one open with the old text of a
// widget's (or the status icon's) takes the new one in place.
void RetipOpenToolTip(const QString& before, const QString& after, QWidget* widget = nullptr);

}  // namespace QtForms
