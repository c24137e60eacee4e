// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "browsermodel.h"
#include "mainwindow.h"
#include "startup.h"
#include "testhelpers.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Checks the Spanish translation from its source to the text on screen, with one table of source
// and Spanish texts as the reference. The compiled catalogues in the resources, the translation
// source file and a new scan of the program's code are each compared with that table, and the
// window test looks up in it what the window should show. Which language a run expects comes from
// TESSARO_EXPECT_LANGUAGE, so one binary can be run under several locales. A text added to the
// program therefore needs a row in the table as well as an entry in the translation source.
struct Message
{
    const char *source;
    const char *spanish;
};

// Every text the program translates, with its Spanish translation.
const Message spanishCatalogue[] = {
    { "Add Selected →", "Añadir seleccionados →" },
    { "Add from JSON…", "Añadir desde JSON…" },
    { "Add some files first.", "Añade algunos archivos primero." },
    { "Browse on the left, add to the list on the right. Double-click a file or press “Add "
      "Selected →”",
      "Navega a la izquierda y añade a la lista de la derecha. Haz doble clic en un archivo o "
      "pulsa «Añadir seleccionados →»" },
    { "Browse…", "Examinar…" },
    { "Build Output", "Generar salida" },
    { "Cannot create folder", "No se puede crear la carpeta" },
    { "Choose output folder", "Elegir carpeta de salida" },
    { "Clear", "Limpiar" },
    { "Done", "Listo" },
    { "Example:\n[\n  \"/path/a.js\",\n  \"/path/b.ts\"\n]",
      "Ejemplo:\n[\n  \"/ruta/a.js\",\n  \"/ruta/b.ts\"\n]" },
    { "Filename must not contain path separators.",
      "El nombre de archivo no debe contener separadores de ruta." },
    { "Group by folder (sort by directory)", "Agrupar por carpeta (ordenar por directorio)" },
    { "Include file path header", "Incluir cabecera con ruta del archivo" },
    { "Invalid JSON", "JSON no válido" },
    { "Invalid name", "Nombre no válido" },
    { "Must be an array of paths or {\"files\": [...]}.",
      "Debe ser un array de rutas o {\"files\": [...]}." },
    { "No files", "Sin archivos" },
    { "Output filename:", "Nombre de archivo de salida:" },
    { "Output folder:", "Carpeta de salida:" },
    { "Output written to:\n%1", "Salida escrita en:\n%1" },
    { "Paste JSON array", "Pegar array JSON" },
    { "Remove Selected", "Eliminar seleccionados" },
    { "Show hidden", "Mostrar ocultos" },
    { "Tessaro", "Tessaro" },
    { "When enabled, each file’s absolute path is written above its contents.",
      "Si está activado, la ruta absoluta de cada archivo se escribe encima de su contenido." },
    { "Write failed", "Error al escribir" },
    { "Wrote %1 files to %2", "Se escribieron %1 archivos en %2" },
    { "Output in list", "Salida en la lista" },
    { "The output file is one of the listed files. Remove it from the list or choose another name.",
      "El archivo de salida es uno de los archivos de la lista. Quítalo de la lista o elige otro "
      "nombre." },
    { "Not a regular file", "No es un archivo normal" },
    { "The output is not a regular file (it is a folder, a device, a pipe or a socket), and only a "
      "regular file is ever written over.",
      "La salida no es un archivo normal (es una carpeta, un dispositivo, una tubería o un "
      "socket), y solo se sobrescriben archivos normales." },
    { "The output was written in place, and the earlier output could not be kept.",
      "La salida se escribió en su lugar y no se pudo conservar la salida anterior." },
    { "%1 is a link that another user made in a shared folder, so it is not followed.",
      "%1 es un enlace que otro usuario creó en una carpeta compartida, así que no se sigue." },
    { "%1 belongs to another user and is in a shared folder, so it is not written over.",
      "%1 pertenece a otro usuario y está en una carpeta compartida, así que no se sobrescribe." },
    { "%1 is a link to a file a program holds open, so it is not followed.",
      "%1 es un enlace a un archivo que un programa tiene abierto, así que no se sigue." },
    { "The output was written in place, and its earlier bytes are kept in %1.",
      "La salida se escribió en su lugar, y sus bytes anteriores se conservan en %1." },
    { "Another build is writing the output at this moment, so it was left as that "
      "build leaves it. Build again once that build has ended.",
      "Otra compilación está escribiendo la salida en este momento, así que se dejó "
      "como la deje esa compilación. Vuelva a compilar cuando esa compilación haya "
      "terminado." },
    { "%1 is not a folder of this user's own, so nothing is kept there.",
      "%1 no es una carpeta propia de este usuario, así que no se guarda nada en "
      "ella." },
    { "The output cannot be cut short (%1): another program may hold it open or "
      "mapped, as a viewer may. It was left as it was.",
      "No se puede acortar la salida (%1): puede que otro programa la tenga abierta o "
      "asignada en memoria, como hace un visor. Se dejó como estaba." },
    { "Another build, or another program, has the output open at this moment, so it "
      "was left as it was. Build again once it has let the output go.",
      "Otra compilación, u otro programa, tiene la salida abierta en este momento, "
      "así que se dejó como estaba. Vuelva a compilar cuando la haya soltado." },
    { "The earlier output could not be copied aside before it is written over (%1), so it was "
      "left as it was.",
      "No se pudo copiar aparte la salida anterior antes de sobrescribirla (%1), así que se dejó "
      "como estaba." },
    { "The earlier output cannot be read, so it cannot be copied aside before it is written "
      "over; it was left as it was.",
      "La salida anterior no se puede leer, así que no se puede copiar aparte antes de "
      "sobrescribirla; se dejó como estaba." },
    { "The output's owner, group or access list cannot be given to a new file, and the output "
      "cannot be written in place either, so it was left as it was.",
      "El propietario, el grupo o la lista de acceso de la salida no se pueden dar a un archivo "
      "nuevo, y tampoco se puede escribir la salida en su lugar, así que se dejó como estaba." },
    { "%1 has more than one name and is in a shared folder, where it can only be written in "
      "place, so it is not written over.",
      "%1 tiene más de un nombre y está en una carpeta compartida, donde solo se podría escribir "
      "en su lugar, así que no se sobrescribe." },
    { "The program was asked to stop, so the build was cancelled.",
      "Se pidió al programa que terminara, así que se canceló la generación." },
    { "The system ran out of resources while reading %1: %2",
      "El sistema se quedó sin recursos al leer %1: %2" },
    { "Only the first %1 MiB were read: the system gives this file no size of its own, so it "
      "may have no end",
      "Solo se leyeron los primeros %1 MiB: el sistema no da a este archivo un tamaño propio, así "
      "que puede no tener fin" },
    { "%1 could not be written: %2", "No se pudo escribir %1: %2" },
    { "%1 is not a folder on a drive or a network share: the system reads it as a device, or as "
      "a volume that has no drive letter or folder.",
      "%1 no es una carpeta de una unidad ni de un recurso compartido de red: el sistema lo lee "
      "como un dispositivo o como un volumen sin letra de unidad ni carpeta." },
    { "%1 is not a folder: behind \\\\?\\ every character belongs to a name, and no name may "
      "hold “/”.",
      "%1 no es una carpeta: tras \\\\?\\ cada carácter pertenece a un nombre, y ningún nombre "
      "puede contener «/»." },
    { "The file name is too long: at most %1 characters are possible here.",
      "El nombre de archivo es demasiado largo: aquí caben como máximo %1 caracteres." },
    { "Filename must not end with a dot: Windows would leave the dot out.",
      "El nombre de archivo no debe terminar en punto: Windows omitiría el punto." },
    // Accessible names of the browser, the list and the progress bar.
    { "File browser", "Explorador de archivos" },
    { "Files to join", "Archivos para unir" },
    { "Build progress", "Progreso de la generación" },
    { "JSON array of paths", "Array JSON de rutas" },
    { "%1 of %2", "%1 de %2" },
    { "Files added: %1. Files in the list: %2.",
      "Archivos añadidos: %1. Archivos en la lista: %2." },
    { "Paths passed over: %1.", "Rutas omitidas: %1." },
    { "Files removed: %1. Files left: %2.", "Archivos eliminados: %1. Archivos restantes: %2." },
    // The browser's headers and the kinds of entry Qt names in its type
    // column, which Qt's own catalogue leaves in English.
    { "Name", "Nombre" },
    { "Size", "Tamaño" },
    { "Type", "Tipo" },
    { "Kind", "Clase" },
    { "Date Modified", "Última modificación" },
    { "Folder", "Carpeta" },
    { "File Folder", "Carpeta de archivos" },
    { "Drive", "Unidad" },
    { "Alias", "Alias" },
    { "Shortcut", "Acceso directo" },
    { "File", "Archivo" },
    { "Unknown", "Desconocido" },
    { "%1 File", "Archivo %1" },
    // What a screen reader is told of the characters a name shows as marks.
    { "null", "nulo" },
    { "character tabulation", "tabulación de caracteres" },
    { "line feed", "avance de línea" },
    { "carriage return", "retorno de carro" },
    { "escape", "escape" },
    { "delete", "suprimir" },
    { "next line", "línea siguiente" },
    { "no-break space", "espacio sin separación" },
    { "soft hyphen", "guion virtual" },
    { "combining grapheme joiner", "unión de grafemas combinante" },
    { "Arabic letter mark", "marca de letra árabe" },
    { "Hangul choseong filler", "relleno de choseong hangul" },
    { "Hangul jungseong filler", "relleno de jungseong hangul" },
    { "Ogham space mark", "marca de espacio ogam" },
    { "Mongolian vowel separator", "separador de vocales mongol" },
    { "en quad", "cuadratín medio" },
    { "em quad", "cuadratín" },
    { "en space", "espacio medio" },
    { "em space", "espacio de cuadratín" },
    { "three-per-em space", "espacio de un tercio de cuadratín" },
    { "four-per-em space", "espacio de un cuarto de cuadratín" },
    { "six-per-em space", "espacio de un sexto de cuadratín" },
    { "figure space", "espacio de cifra" },
    { "punctuation space", "espacio de puntuación" },
    { "thin space", "espacio fino" },
    { "hair space", "espacio ultrafino" },
    { "zero width space", "espacio de anchura cero" },
    { "zero width non-joiner", "no unión de anchura cero" },
    { "zero width joiner", "unión de anchura cero" },
    { "left-to-right mark", "marca de izquierda a derecha" },
    { "right-to-left mark", "marca de derecha a izquierda" },
    { "line separator", "separador de línea" },
    { "paragraph separator", "separador de párrafo" },
    { "left-to-right embedding", "incrustación de izquierda a derecha" },
    { "right-to-left embedding", "incrustación de derecha a izquierda" },
    { "pop directional formatting", "fin de formato direccional" },
    { "left-to-right override", "forzado de izquierda a derecha" },
    { "right-to-left override", "forzado de derecha a izquierda" },
    { "narrow no-break space", "espacio estrecho sin separación" },
    { "medium mathematical space", "espacio matemático medio" },
    { "word joiner", "unión de palabras" },
    { "function application", "aplicación de función" },
    { "invisible times", "multiplicación invisible" },
    { "invisible separator", "separador invisible" },
    { "invisible plus", "suma invisible" },
    { "left-to-right isolate", "aislamiento de izquierda a derecha" },
    { "right-to-left isolate", "aislamiento de derecha a izquierda" },
    { "first strong isolate", "aislamiento del primer fuerte" },
    { "pop directional isolate", "fin de aislamiento direccional" },
    { "mathematical left white square bracket", "corchete blanco matemático izquierdo" },
    { "ideographic space", "espacio ideográfico" },
    { "Hangul filler", "relleno hangul" },
    { "zero width no-break space", "espacio sin separación de anchura cero" },
    { "halfwidth Hangul filler", "relleno hangul de media anchura" },
    { "variation selector %1", "selector de variación %1" },
    { "tag character", "carácter de etiqueta" },
    { "control character", "carácter de control" },
    { "format character", "carácter de formato" },
    { "unpaired surrogate", "suplente sin pareja" },
    { "space", "espacio" },
    { "invisible character", "carácter invisible" },
};

// One message element as read from the file. The translation elements are counted, not just
// stored, so that a message with none or with two can be told from a proper one.
struct TsMessage
{
    QString source;
    QString translation;
    QString type;
    int translations = 0;
};

// Reads the messages of a translation source, with the context of each.
QList<TsMessage> readTs(const QString &fileName, QString *language = nullptr,
                        QStringList *contexts = nullptr)
{
    // A file that cannot be opened gives an empty list, just like one without messages. The
    // callers notice because they compare the result with the table, which is not empty.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TsMessage> messages;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"TS"_s && language) {
            *language = xml.attributes().value(u"language"_s).toString();
        } else if (xml.name() == u"name"_s && contexts) {
            // readElementText() reads on past the end tag, so the loop goes on behind the element.
            // By default it raises an error on a child element, and the whole read then returns
            // nothing.
            contexts->append(xml.readElementText());
        } else if (xml.name() == u"message"_s) {
            // The entry is added when the message opens, and the source and translation branches
            // below fill in the last one. They rely on their elements standing inside a message,
            // since last() needs a list that is not empty.
            messages.append(TsMessage());
        } else if (xml.name() == u"source"_s) {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == u"translation"_s) {
            // The attributes belong to the start tag the reader is on, so they are taken before
            // readElementText() moves it forward.
            messages.last().type = xml.attributes().value(u"type"_s).toString();
            messages.last().translation = xml.readElementText();
            ++messages.last().translations;
        }
    }
    // After an XML error the messages read so far are dropped, so a file broken halfway cannot
    // pass for a shorter one.
    return xml.hasError() ? QList<TsMessage> {} : messages;
}

// A set ignores order and repeats. A caller that cares about repeats has to compare the number of
// messages as well.
QSet<QString> sources(const QList<TsMessage> &messages)
{
    QSet<QString> result;
    for (const TsMessage &m : messages)
        result.insert(m.source);
    return result;
}

QSet<QString> tableSources()
{
    QSet<QString> result;
    for (const Message &m : spanishCatalogue)
        result.insert(QString::fromUtf8(m.source));
    return result;
}

} // namespace

class tst_I18n : public QObject
{
    Q_OBJECT

private slots:
    void catalogue_data();
    void catalogue();
    void bothNamesHoldOneCatalogue();
    void translationSourceMatchesTable();
    void translationSourceMatchesCode();
    void windowLanguage();

private:
    // Only the exact value "es" asks for Spanish. With the variable unset or set to something
    // else, the tests expect the English source texts.
    static bool expectSpanish() { return qgetenv("TESSARO_EXPECT_LANGUAGE") == "es"; }
};

// Each table entry becomes a test row named after its source text, so a failure names the text
// that is wrong.
void tst_I18n::catalogue_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("spanish");
    for (const Message &m : spanishCatalogue)
        QTest::newRow(m.source) << QString::fromUtf8(m.source) << QString::fromUtf8(m.spanish);
}

void tst_I18n::catalogue()
{
    QFETCH(QString, source);
    QFETCH(QString, spanish);
    for (const QString &name : { u":/i18n/tessaro_es.qm"_s, u":/i18n/tessaro_es_ES.qm"_s }) {
        // A new translator for each name keeps the second load from being answered by what the
        // first one left behind.
        QTranslator translator;
        QVERIFY(translator.load(name));
        // The language is the one stored inside the catalogue, not one read from the resource's
        // name, so "tessaro_es.qm" must report es_ES too.
        QCOMPARE(translator.language(), u"es_ES"_s);
        // translate() gives a null string for a text it does not hold. An entry whose Spanish
        // equals its source, such as "Alias", is therefore still proved to be in the catalogue: a
        // missing one would give an empty text and not "Alias".
        QCOMPARE(translator.translate("MainWindow", source.toUtf8().constData()), spanish);
    }
}

void tst_I18n::bothNamesHoldOneCatalogue()
{
    const QByteArray generic = TestHelpers::readFile(u":/i18n/tessaro_es.qm"_s);
    // Without this check, two empty results would compare as equal in the next line.
    QVERIFY(!generic.isEmpty());
    QCOMPARE(TestHelpers::readFile(u":/i18n/tessaro_es_ES.qm"_s), generic);
    // Nothing else of ours under ":/"; Qt's own modules keep theirs under
    // ":/qt-project.org" and ":/qpdf".
    QStringList ours = QDir(u":/"_s).entryList();
    ours.removeAll(u"qt-project.org"_s);
    ours.removeAll(u"qpdf"_s);
    // entryList() sorts by name by default, so the exact lists here and below do not depend on the
    // order in which resources were registered. A further folder or file among them fails the
    // test.
    QCOMPARE(ours, (QStringList { u"i18n"_s, u"icons"_s }));
    QCOMPARE(QDir(u":/i18n"_s).entryList(),
             (QStringList { u"tessaro_es.qm"_s, u"tessaro_es_ES.qm"_s }));
    QCOMPARE(QDir(u":/icons"_s).entryList(), QStringList { u"icon.svg"_s });
}

void tst_I18n::translationSourceMatchesTable()
{
    QString language;
    QStringList contexts;
    const QList<TsMessage> messages = readTs(QStringLiteral(TESSARO_TS_FILE), &language, &contexts);
    QCOMPARE(language, u"es_ES"_s);
    QCOMPARE(contexts, QStringList { u"MainWindow"_s });
    // The size is compared as well as the set, because a set hides repeats: the messages A, A, B
    // against a table of A, B give equal sets but the sizes 3 and 2.
    QCOMPARE(messages.size(), int(std::size(spanishCatalogue)));
    QCOMPARE(sources(messages), tableSources());
    for (const TsMessage &m : messages) {
        QCOMPARE(m.translations, 1);
        // A finished translation has no type attribute. The translation tools write one, such as
        // "unfinished" or "vanished", for entries that still need work or have lost their source
        // text.
        QVERIFY2(m.type.isEmpty(), qPrintable(m.source + u" is "_s + m.type));
    }
}

// lupdate, run over the sources now, finds exactly the table's texts: no
// tr() text is missing from the catalogue and it holds nothing unused.
void tst_I18n::translationSourceMatchesCode()
{
#ifndef TESSARO_LUPDATE
    QSKIP("lupdate is a host tool; a cross-built test cannot start it");
#else
    const QString lupdate = QStringLiteral(TESSARO_LUPDATE);
    if (!QFileInfo(lupdate).isExecutable())
        QSKIP("lupdate is not installed");
    QTemporaryDir dir;
    // The scan goes to a file that does not exist yet. lupdate merges into an existing file, and
    // old entries would then hide a text that has left the code.
    const QString ts = dir.filePath(u"scan.ts"_s);
    QProcess process;
    process.start(lupdate,
                  { u"-silent"_s, u"-locations"_s, u"none"_s,
                    QStringLiteral(TESSARO_SOURCE_DIR) + u"/src"_s, u"-ts"_s, ts });
    // This also fails if the process could not be started at all, so the exit code below belongs
    // to a run that ended.
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);
    QStringList contexts;
    const QList<TsMessage> scanned = readTs(ts, nullptr, &contexts);
    // The context is the class a tr() call belongs to. A translated text in another class would
    // bring a second context, which the lookups under "MainWindow" would not find.
    QCOMPARE(contexts, QStringList { u"MainWindow"_s });
    // Only the source texts are compared, since a scan into a new file has no translations to
    // offer.
    QCOMPARE(sources(scanned), tableSources());
#endif
}

void tst_I18n::windowLanguage()
{
    // The real start-up path, under the locale the environment gives.
    Startup::setIdentity();
    // The translators are declared before the window and so outlive it. They are installed before
    // it is built, so its texts can be translated as they are set.
    QTranslator qtTranslator;
    Startup::installQtCatalogue(qtTranslator);
    QTranslator programTranslator;
    const QLocale locale = QLocale::system();
    const bool installed = Startup::installProgramCatalogue(programTranslator, locale);
    // Outside a Spanish run no program catalogue may be installed, so a false result is the right
    // one there.
    QCOMPARE(installed, expectSpanish());

    QTemporaryDir home;
    // The home folder is changed before the window exists, because the output folder field is
    // later expected to show QDir::homePath(). The subfolder made next is the entry whose type the
    // browser and the folder dialog are asked for.
    qputenv("HOME", QFile::encodeName(home.path()));
    QVERIFY(QDir(home.path()).mkdir(u"folder"_s));
    MainWindow window;
    // Gives the text expected on screen: the Spanish one in a Spanish run, the source otherwise. A
    // source that is not in the table gives an empty string, so a misspelt one here fails against
    // the text the window shows.
    const auto tr = [](const char *source) {
        for (const Message &m : spanishCatalogue) {
            if (qstrcmp(m.source, source) == 0)
                return QString::fromUtf8(expectSpanish() ? m.spanish : m.source);
        }
        return QString();
    };

    QCOMPARE(window.windowTitle(), tr("Tessaro"));
    // Sets make the check independent of the order in which children are found. A button with a
    // text not listed fails it, but two buttons with the same text count as one.
    QSet<QString> buttons;
    for (const QPushButton *b : window.findChildren<QPushButton *>())
        buttons.insert(b->text());
    QCOMPARE(buttons,
             (QSet<QString> { tr("Add Selected \u2192"), tr("Add from JSON\u2026"),
                              tr("Remove Selected"), tr("Clear"), tr("Browse\u2026"),
                              tr("Build Output") }));
    QSet<QString> labels;
    for (const QLabel *l : window.findChildren<QLabel *>())
        labels.insert(l->text());
    // The empty string stands for a label that shows nothing at this point, and the set must
    // contain it.
    QCOMPARE(labels,
             (QSet<QString> { tr("Browse on the left, add to the list on the right. Double-click "
                                 "a file or press \u201CAdd Selected \u2192\u201D"),
                              tr("Output folder:"), tr("Output filename:"), QString() }));
    QSet<QString> checks;
    for (const QCheckBox *c : window.findChildren<QCheckBox *>())
        checks.insert(c->text());
    QCOMPARE(checks,
             (QSet<QString> { tr("Show hidden"), tr("Group by folder (sort by directory)"),
                              tr("Include file path header") }));
    // Widgets are looked up by object name here and below, so renaming one in the window means
    // changing it here too.
    QCOMPARE(window.findChild<QCheckBox *>(u"includeHeaderCheck"_s)->toolTip(),
             tr("When enabled, each file\u2019s absolute path is written above its contents."));
    QCOMPARE(window.findChild<QLineEdit *>(u"outNameEdit"_s)->text(), u"output.txt"_s);
    const QList<QPair<const char *, const char *>> accessibleNames {
        { "browserView", "File browser" },
        { "fileList", "Files to join" },
        { "progressBar", "Build progress" },
    };
    for (const auto &[member, source] : accessibleNames) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(
                window.findChild<QWidget *>(QString::fromLatin1(member)));
        // A widget that is not found gives no interface either, so this line catches a changed
        // object name as well.
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), tr(source));
    }
    QCOMPARE(window.findChild<QLineEdit *>(u"outDirEdit"_s)->text(), QDir::homePath());

    // The browser: its headers and the type of a folder read in the
    // window's language, whichever catalogue supplies them; elsewhere
    // they are left as Qt gives them.
    auto *model = window.findChild<QFileSystemModel *>(u"fsModel"_s);
    QVERIFY(model);
    // The view must show this very model, or the headers and types checked below would not be
    // those on screen.
    QCOMPARE(window.findChild<QTreeView *>(u"browserView"_s)->header()->model(), model);
    const QStringList headers { u"Name"_s, u"Size"_s, u"Type"_s, u"Date Modified"_s };
    for (int section = 0; section < headers.size(); ++section) {
        const QString english = headers.at(section);
        const QString header = model->headerData(section, Qt::Horizontal).toString();
        if (!expectSpanish()) {
            // The qualified call goes past any override and gives Qt's own header, while the plain
            // call goes through the virtual method. Equal results mean that the window's model
            // changes nothing in this language.
            QCOMPARE(header, model->QFileSystemModel::headerData(section, Qt::Horizontal));
            continue;
        }
#ifdef Q_OS_MACOS
        // On macOS the type column is headed "Kind", so its Spanish text comes from a different
        // table entry.
        if (section == 2) {
            QCOMPARE(header, tr("Kind"));
            continue;
        }
#endif
        QCOMPARE(header, tr(english.toUtf8().constData()));
    }
    const QString folderPath = home.filePath(u"folder"_s);
    // The file system model gathers its details in the background, and the type is empty until
    // they arrive. The test therefore keeps the event loop running until Qt's own answer is there.
    QTRY_VERIFY(!model->QFileSystemModel::data(model->index(folderPath, 2)).toString().isEmpty());
    // The index is fetched again after the wait, since a model index is not meant to be kept while
    // the model may change.
    const QModelIndex folder = model->index(folderPath, 2);
    if (expectSpanish()) {
#ifdef Q_OS_WIN
        QCOMPARE(model->data(folder).toString(), tr("File Folder"));
#else
        QCOMPARE(model->data(folder).toString(), tr("Folder"));
#endif
    } else {
        QCOMPARE(model->data(folder), model->QFileSystemModel::data(folder));
    }
    for (const char *type :
         { "Folder", "File Folder", "Drive", "Alias", "Shortcut", "File", "Unknown" })
        QCOMPARE(BrowserModel::translatedType(QString::fromLatin1(type)), tr(type));
    // The extension is carried over into the translated pattern: "txt File" becomes "Archivo txt"
    // in Spanish and stays "txt File" in English.
    QCOMPARE(BrowserModel::translatedType(u"txt File"_s), tr("%1 File").arg(u"txt"_s));
    // A type the system describes stays as it is.
    QCOMPARE(BrowserModel::translatedType(u"plain text document"_s), u"plain text document"_s);

    // One box of the build and one of the JSON import.
    {
        ModalAnswerer answerer;
        TestHelpers::invoke(&window, "onBuild");
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, tr("No files"));
        QCOMPARE(answerer.seen().first().text, tr("Add some files first."));
    }
    {
        ModalAnswerer answerer;
        // This is valid JSON of the wrong shape, so the box carries the program's own translated
        // message and not the parser's description.
        answerer.queue(ModalAnswerer::typeText(u"{\"paths\": []}"_s));
        TestHelpers::invoke(&window, "onAddFromJson");
        // The dialog opens again after the box, for the text to be mended.
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(answerer.seen().at(2).title, tr("Paste JSON array"));
        QCOMPARE(answerer.seen().at(0).title, tr("Paste JSON array"));
        QCOMPARE(answerer.seen().at(0).text,
                 tr("Example:\n[\n  \"/path/a.js\",\n  \"/path/b.ts\"\n]"));
        QCOMPARE(answerer.seen().at(1).title, tr("Invalid JSON"));
        QCOMPARE(answerer.seen().at(1).text,
                 tr("Must be an array of paths or {\"files\": [...]}."));
    }

    // The folder dialog, where Qt draws it, reads like the browser: a
    // folder's type and the headers in the window's language, and no
    // header cut.
    {
        // A failed check inside the answer returns from the lambda only. The flag is set on the
        // last line of the answer, so the check after the dialog also notices an answer that never
        // ran or stopped early.
        bool looked = false;
        ModalAnswerer answerer;
        answerer.queue([&](QWidget *modal) {
            // Closes the dialog on every way out, including an early return from a failed check.
            // Otherwise the dialog would stay open and the call that opened it would not return.
            const auto closeAnyway = qScopeGuard([modal] { modal->close(); });
            auto *view = modal->findChild<QTreeView *>();
#ifdef Q_OS_WIN
            // Windows draws its own folder dialog, in its own language.
            if (!view) {
                looked = true;
                return;
            }
#endif
            QVERIFY(view);
            QVERIFY(QTest::qWaitForWindowExposed(modal));
            QAbstractItemModel *shown = view->model();
            QModelIndex folderType;
            // The dialog fills its list after it opens, so the search is repeated until the row
            // named "folder" has a type. The index is assigned anew in each round that finds the
            // row.
            QVERIFY(QTest::qWaitFor([&] {
                for (int row = 0; row < shown->rowCount(view->rootIndex()); ++row) {
                    const QModelIndex name = shown->index(row, 0, view->rootIndex());
                    if (name.data().toString() == u"folder"_s)
                        folderType = name.siblingAtColumn(2);
                }
                return folderType.isValid() && !folderType.data().toString().isEmpty();
            }));
            // Elsewhere Qt's own catalogue may name it.
            if (expectSpanish()) {
#ifdef Q_OS_WIN
                QCOMPARE(folderType.data().toString(), tr("File Folder"));
#else
                QCOMPARE(folderType.data().toString(), tr("Folder"));
#endif
            }
            QHeaderView *header = view->header();
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section))
                    continue;
                QCOMPARE(shown->headerData(section, Qt::Horizontal),
                         model->headerData(section, Qt::Horizontal));
                // The size hint is the width the header needs for its whole text, so a narrower
                // section would cut it. The message names the header concerned.
                QVERIFY2(header->sectionSize(section) >= header->sectionSizeHint(section),
                         qPrintable(shown->headerData(section, Qt::Horizontal).toString()));
            }
            looked = true;
        });
        TestHelpers::invoke(&window, "onBrowseOutDir");
        QVERIFY(looked);
    }
}

QTEST_MAIN(tst_I18n)
#include "tst_i18n.moc"
