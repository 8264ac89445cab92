#include "forms/U_Info.h"

#include "ui_U_Info.h"

#include "controls/Image.h"
#include "controls/WLabelLink.h"
#include "desktop/Application.h"
#include "skin/Graphics.h"
#include "pictures/Jpeg.h"
#include "pictures/Picture.h"

#include <QFile>

TF_Info *F_Info = nullptr;

namespace {

constexpr uint8_t kFadeStep = 5;

// Every label here uses height -13; only the face and the bold flag vary.
QFont labelFont(const QByteArray &name, bool bold)
{
    QFont font;
    SetFontName(font, name);
    SetFontHeight(font, -13);
    font.setBold(bold);
    return font;
}

// The colour goes into the widget's own palette under the WindowText role, the role the labels
// draw their text with.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    widget->setPalette(p);
}

} // namespace

TF_Info::TF_Info(QWidget *parent)
    : TFadingWindow(parent,
                    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                        | Qt::WindowCloseButtonHint,
                    QStringLiteral("F_Info"), kFadeStep)
    , m_ui(std::make_unique<Ui::TF_Info>())
{
    m_ui->setupUi(this);
    setModal(true);
    setFixedSize(269, 288);
    // Without auto-fill, the black Window colour would not be painted behind the children.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);

    Image1 = m_ui->Image1;
    L_ProgName = m_ui->L_ProgName;
    L_ProgRight = m_ui->L_ProgRight;
    L_Link = m_ui->L_Link;

    QFile art(QStringLiteral(":/forms/about.jpg"));
    // If the resource cannot be opened, the image stays empty and the dialog still opens.
    if (art.open(QIODevice::ReadOnly)) {
        TPicture picture;
        picture.SetImage(DecodeJpeg(art.readAll()), false);
        Image1->SetPicture(picture);
    }
    Image1->SetAutoSize(true);

    for (QLabel *label : {L_ProgName, L_ProgRight}) {
        label->setFont(labelFont("Arial", true));
        setTextColor(label, Qt::white);
        label->setWordWrap(false);
    }
    QFont linkFont = labelFont("Arial Black", false);
    // The wide face stands in for the heavy one; its bold cut is the closer look.
    linkFont.setWeight(QFont::Black);
    L_Link->SetLINK(L_Link->text());
    L_Link->setFont(linkFont);
    L_Link->SetFontColor(Qt::red);
    L_Link->setCursor(Qt::PointingHandCursor);
    connect(L_Link, &TWLabelLink::OnMouseEnter, this, &TF_Info::L_LinkMouseEnter);
    connect(L_Link, &TWLabelLink::OnMouseLeave, this, &TF_Info::L_LinkMouseLeave);

    setAccessibleName(ProgramTitle());
    Image1->setAccessibleName(ProgramTitle());
}

TF_Info::~TF_Info()
{
    if (F_Info == this)
        F_Info = nullptr;
}

void TF_Info::FormActivate()
{
    // The '\r' is turned into '\n' so the label breaks onto a second line.
    L_ProgName->setText(QStringLiteral("Vornelle 3\rwersja: 3.0").replace(QLatin1Char('\r'), QLatin1Char('\n')));
    L_ProgRight->setText(QStringLiteral("Copyright \u00A9 projekt Vornelle 3"));
    // The base call comes last so the texts are in place before the fade starts.
    TFadingWindow::FormActivate();
}

void TF_Info::L_LinkMouseEnter()
{
    L_Link->SetFontColor(Qt::white);
}

void TF_Info::L_LinkMouseLeave()
{
    L_Link->SetFontColor(Qt::red);
}
