#pragma once
// The About box: title, version, home-page and mail links, and the keyboard help.

#include <QDialog>
#include <memory>

class QLabel;

namespace Ui {
class TFormAbout;
}

class TFormAbout : public QDialog {
    Q_OBJECT

public:
    explicit TFormAbout(QWidget* owner = nullptr);
    ~TFormAbout() override;

    // The version caption, "(Ver $V$)" until its owner fills in the version.
    [[nodiscard]] QLabel& Label2() const;

    void Button1Click();
    // Tells the player that no program on the desktop opens the link's address.
    void linkFailed(const QString& address);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
    // The box's face: the desktop's button colour, as on the game's first home.
    void applyFace();
    void setUpLinks();

    std::unique_ptr<Ui::TFormAbout> ui;
};

// The About box while it is open; null at all other times. Not owned.
extern TFormAbout* FormAbout;
