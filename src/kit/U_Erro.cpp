/*
 * Turns an exception that reaches the module's handler into something the user can read. Translate
 * looks at the message: an accounting failure goes through a record, list and clear sequence on
 * the server, and any other failure fills Memo1 and shows this window. Translate stores the
 * technical message and memoLines_, from which clipboardText later builds its copy. The installed
 * handler captures the window itself, so the destructor takes the handler down again. The window
 * is made to close only through done(), which is why Escape and reject are neutralised.
 */
#include "kit/U_Erro.h"

#include "db/db.h"
#include "kit/U_ProcessarContabilizacaoInconsistencia.h"
#include "ui/application.h"
#include "ui/bind.h"
#include "ui/fit.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/modal.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <exception>

TF_Erro* F_Erro = nullptr;

namespace {

const char* const kMarcadorContabil = "CTB_ONLINE";
// The pieces are joined into one string without line breaks, so the leading spaces of the second
// piece are what separates BEGIN from the package name.
const char* const kGravaInconsistencia = "BEGIN"
                                         "  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;"
                                         "END;";
// Clears in two steps within one block: the package call first, then a delete of all rows of the
// table that the inconsistency window lists.
const char* const kZeraInconsistencia = "BEGIN"
                                        "  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                                        "  DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;"
                                        "END;";
const char* const kSqlMensagem = "select norva.pkg_erro.mensagem_erro(:1) mensagem from dual";

const QColor kNavy(0, 0, 128);

// Runs one statement on a query of its own, which is gone on return. A failure leaves as an
// exception, so in Translate a failed recording step means that neither the list nor the clearing
// runs.
void executa(const char* sql)
{
    db::Query q("Data_Base");
    q.setSqlText(sql);
    q.execSql();
}

// Background artwork: white with a soft blue band on the left and a frame.
QPixmap desenhaFundo(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, h);
    band.setColorAt(0, QColor(214, 226, 245));
    band.setColorAt(1, QColor(170, 192, 230));
    p.fillRect(QRect(0, 0, 80, h), band);
    p.setPen(QPen(QColor(90, 120, 180), 1));
    p.drawRect(QRect(0, 0, w - 1, h - 1));
    return pm;
}

// Error icon: a red disc with a white cross.
QPixmap desenhaIcone(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is a centred circle with at least 3 px of room on each side. For 53 x 57, d = 53 -
    // 6 = 47 and the disc starts at (3, 5).
    const int d = std::min(w, h) - 6;
    const QRectF disc((w - d) / 2.0, (h - d) / 2.0, d, d);
    QRadialGradient g(disc.center(), d / 2.0);
    g.setColorAt(0, QColor(240, 80, 70));
    g.setColorAt(1, QColor(170, 20, 20));
    p.setBrush(g);
    p.setPen(QPen(QColor(120, 10, 10), 1.5));
    p.drawEllipse(disc);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    // The cross runs along the diagonals of the square around the disc, so its ends must be pulled
    // in to stay on the red. With d = 47 the inset is 14.1 px on each axis, while the circle's
    // edge is met at about 6.9 px.
    const qreal m = d * 0.3;
    p.drawLine(disc.topLeft() + QPointF(m, m), disc.bottomRight() - QPointF(m, m));
    p.drawLine(QPointF(disc.right() - m, disc.top() + m), QPointF(disc.left() + m, disc.bottom() - m));
    return pm;
}

} // namespace

// Builds the fixed-size window by hand. Image1 is created first because later siblings are stacked
// above earlier ones; created last, the background would cover the icon, the text and the button.
TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(desenhaFundo(479, 208));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(14, 24, 53, 57);
    Image2->setPixmap(desenhaIcone(53, 57));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(110, 30, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    // Replaces the text field's standard menu with a signal, which the connection below answers
    // with PopupMenu1.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, kNavy);
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(213, 150, 100, 25);
    SpeedButton1->setFlat(true);
    SpeedButton1->setAutoDefault(false);
    // Clicking the button must not take the focus from Memo1, since Return and Enter work only
    // while the text has it.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bf = SpeedButton1->font();
    bf.setBold(true);
    SpeedButton1->setFont(bf);
    QPalette bp = SpeedButton1->palette();
    bp.setColor(QPalette::ButtonText, kNavy);
    SpeedButton1->setPalette(bp);
    ui::onClicked(SpeedButton1, [this] { SpeedButton1Click(); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = new QAction(QStringLiteral("Copiar informações técnicas"), Memo1);
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = new QAction(QStringLiteral("Fechar"), Memo1);
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WidgetShortcut);
    PopupMenu1->addAction(Copiarinformaestcnicas1);
    PopupMenu1->addAction(Fechar1);
    Memo1->addAction(Fechar1); // the shortcut works while the text has the focus
    ui::onTriggered(Copiarinformaestcnicas1, [this] { Copiarinformaestcnicas1Click(); });
    ui::onTriggered(Fechar1, [this] { SpeedButton1Click(); });
    QObject::connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A scroll area such as QPlainTextEdit reports the menu position in viewport coordinates,
        // so the viewport does the mapping to the screen.
        ui::guarded([&] { PopupMenu1->exec(Memo1->viewport()->mapToGlobal(pos)); });
    });

    setFocusProxy(Memo1);
    ui::keepTextsFitting(this);
}

TF_Erro::~TF_Erro()
{
    // Only the instance that F_Erro points to clears it; destroying another TF_Erro leaves the
    // global alone.
    if (F_Erro == this) F_Erro = nullptr;
    // The handler holds this window's address and must not outlive it. The flag keeps a window
    // that never installed itself from removing another's handler.
    if (installed_) ui::resetExceptionHandler();
}

void TF_Erro::installAsExceptionHandler()
{
    installed_ = true;
    ui::setExceptionHandler([this](const std::exception& e) { Translate(nullptr, e); });
}

// Chooses between the two paths by searching the message text for the marker. The accounting path
// returns early and leaves the memo and the stored technical message as the last ordinary error
// set them.
void TF_Erro::Translate(QObject* /*sender*/, const std::exception& e)
{
    const std::string message = e.what();

    if (message.find(kMarcadorContabil) != std::string::npos) {
        // Accounting failure: record, list and clear the inconsistencies.
        executa(kGravaInconsistencia);
        // Holds a failure of the list window until the server's rows are cleared, so the clearing
        // below runs whether or not the list could be shown.
        std::exception_ptr failure;
        TF_ProcessarContabilizacaoInconsistencia* lista = nullptr;
        try {
            lista = new TF_ProcessarContabilizacaoInconsistencia(ui::Application::instance().ownerWidget());
            lista->ReabreInconsistencias();
            // The window is shown only when there are rows to list; with none, the code goes
            // straight on to the clearing.
            if (lista->Q_Inconsistencia->recordCount() > 0) ui::execModal(*lista);
        } catch (...) {
            failure = std::current_exception();
        }
        // The pointer is still null when the constructor threw, because the assignment never took
        // place.
        if (lista) lista->deleteLater(); // freed once pending window messages are processed
        executa(kZeraInconsistencia);
        if (failure) std::rethrow_exception(failure);
        return;
    }

    // Any other failure: the ERP's own wording of the message.  A fault of
    // the database itself (the session or the connection lost, a server
    // that does not answer, a file locked, full or damaged) is worded here,
    // in the module's language: the database cannot be asked then.
    sMensagemTecnica = message;
    std::string texto;
    // The fault check comes first so that the query in the other branch runs only when the message
    // is not recognised as a database fault.
    if (const db::Fault falha = db::faultOf(message); falha != db::Fault::None) {
        texto = db::faultText(falha, ui::activeLanguage());
    } else {
        db::Query q("Data_Base");
        q.setSqlText(kSqlMensagem);
        q.paramByName("1").setAsString(message);
        q.open();
        texto = q.fieldByName("mensagem").asString();
    }
    setMemoText(texto);
    showModal();
}

// Centres the window on the primary screen, leaving out task bars and the like, each time it is
// shown. The focus goes to Memo1 because the shortcuts of Fechar1 are bound to that widget.
int TF_Erro::showModal()
{
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect g = frameGeometry();
        g.moveCenter(s->availableGeometry().center());
        move(g.topLeft());
    }
    Memo1->setFocus();
    return ui::execModal(*this);
}

// Calls done() directly, as reject() is overridden to do nothing.
void TF_Erro::SpeedButton1Click() { done(QDialog::Accepted); }

void TF_Erro::setMemoText(const std::string& text)
{
    memoLines_ = db::splitLines(text);
    // The join is expected to end every line with the separator, so one character is cut off: "a"
    // and "b" give "a\nb\n" and are shown as "a\nb". An empty list gives an empty string, from
    // which nothing may be cut.
    Memo1->setPlainText(QString::fromStdString(db::joinLines(memoLines_, "\n")).chopped(memoLines_.empty() ? 0 : 1));
}

// Reads the stored lines, not the widget, so it gives the text last passed to setMemoText.
std::string TF_Erro::memoText() const { return db::joinLines(memoLines_); }

std::string TF_Erro::clipboardText() const
{
    // The order is heading, shown text, a blank entry, heading, technical message. The last is the
    // untranslated what() of the error.
    const db::Lines entries{
        "****** Mensagem Exibida ******", memoText(), "", "****** Mensagem Técnica ******", sMensagemTecnica,
    };
    return db::joinLines(entries);
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(clipboardText()));
}

void TF_Erro::keyPressEvent(QKeyEvent* e)
{
    // QDialog's own handler would turn Escape into reject(); the key is accepted here so that it
    // goes no further. Other keys keep their usual handling.
    if (e->key() == Qt::Key_Escape) {
        e->accept(); // Escape does nothing
        return;
    }
    QDialog::keyPressEvent(e);
}

// QDialog also calls this when the window system asks the dialog to close, so with nothing done
// here such a request leaves the window open too.
void TF_Erro::reject()
{
    // Only OK and "Fechar" close the window.
}
