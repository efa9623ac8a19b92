#pragma once

#include <QDialog>

class AppContext;

// The about window: product, version, a short description and the maker's web address.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    AboutDialog(AppContext& ctx, QWidget* parent);

    // Shows the window modally over owner.
    static void showAbout(AppContext& ctx, QWidget* owner);

private:
    void sysInfoClicked();

    AppContext& m_ctx;
};
