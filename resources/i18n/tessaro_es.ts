<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>MainWindow</name>
    <message>
        <source>Add Selected →</source>
        <translation>Añadir seleccionados →</translation>
    </message>
    <message>
        <source>Add from JSON…</source>
        <translation>Añadir desde JSON…</translation>
    </message>
    <message>
        <source>Add some files first.</source>
        <translation>Añade algunos archivos primero.</translation>
    </message>
    <message>
        <source>Browse on the left, add to the list on the right. Double-click a file or press “Add Selected →”</source>
        <translation>Navega a la izquierda y añade a la lista de la derecha. Haz doble clic en un archivo o pulsa «Añadir seleccionados →»</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Examinar…</translation>
    </message>
    <message>
        <source>Build Output</source>
        <translation>Generar salida</translation>
    </message>
    <message>
        <source>Cannot create folder</source>
        <translation>No se puede crear la carpeta</translation>
    </message>
    <message>
        <source>Choose output folder</source>
        <translation>Elegir carpeta de salida</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Limpiar</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>Example:
[
  &quot;/path/a.js&quot;,
  &quot;/path/b.ts&quot;
]</source>
        <translation>Ejemplo:
[
  &quot;/ruta/a.js&quot;,
  &quot;/ruta/b.ts&quot;
]</translation>
    </message>
    <message>
        <source>Filename must not contain path separators.</source>
        <translation>El nombre de archivo no debe contener separadores de ruta.</translation>
    </message>
    <message>
        <source>Group by folder (sort by directory)</source>
        <translation>Agrupar por carpeta (ordenar por directorio)</translation>
    </message>
    <message>
        <source>Include file path header</source>
        <translation>Incluir cabecera con ruta del archivo</translation>
    </message>
    <message>
        <source>Invalid JSON</source>
        <translation>JSON no válido</translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation>Nombre no válido</translation>
    </message>
    <message>
        <source>Must be an array of paths or {&quot;files&quot;: [...]}.</source>
        <translation>Debe ser un array de rutas o {&quot;files&quot;: [...]}.</translation>
    </message>
    <message>
        <source>No files</source>
        <translation>Sin archivos</translation>
    </message>
    <message>
        <source>Output filename:</source>
        <translation>Nombre de archivo de salida:</translation>
    </message>
    <message>
        <source>Output folder:</source>
        <translation>Carpeta de salida:</translation>
    </message>
    <message>
        <source>Output written to:
%1</source>
        <translation>Salida escrita en:
%1</translation>
    </message>
    <message>
        <source>Paste JSON array</source>
        <translation>Pegar array JSON</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Eliminar seleccionados</translation>
    </message>
    <message>
        <source>Show hidden</source>
        <translation>Mostrar ocultos</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>When enabled, each file’s absolute path is written above its contents.</source>
        <translation>Si está activado, la ruta absoluta de cada archivo se escribe encima de su contenido.</translation>
    </message>
    <message>
        <source>Write failed</source>
        <translation>Error al escribir</translation>
    </message>
    <message>
        <source>Wrote %1 files to %2</source>
        <translation>Se escribieron %1 archivos en %2</translation>
    </message>
    <message>
        <source>Output in list</source>
        <translation>Salida en la lista</translation>
    </message>
    <message>
        <source>The output file is one of the listed files. Remove it from the list or choose another name.</source>
        <translation>El archivo de salida es uno de los archivos de la lista. Quítalo de la lista o elige otro nombre.</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>No es un archivo normal</translation>
    </message>
    <message>
        <source>The output is not a regular file (it is a folder, a device, a pipe or a socket), and only a regular file is ever written over.</source>
        <translation>La salida no es un archivo normal (es una carpeta, un dispositivo, una tubería o un socket), y solo se sobrescriben archivos normales.</translation>
    </message>
    <message>
        <source>The output was written in place, and the earlier output could not be kept.</source>
        <translation>La salida se escribió en su lugar y no se pudo conservar la salida anterior.</translation>
    </message>
    <message>
        <source>The output was written in place, and its earlier bytes are kept in %1.</source>
        <translation>La salida se escribió en su lugar, y sus bytes anteriores se conservan en %1.</translation>
    </message>
    <message>
        <source>Another build is writing the output at this moment, so it was left as that build leaves it. Build again once that build has ended.</source>
        <translation>Otra compilación está escribiendo la salida en este momento, así que se dejó como la deje esa compilación. Vuelva a compilar cuando esa compilación haya terminado.</translation>
    </message>
    <message>
        <source>%1 is not a folder of this user&apos;s own, so nothing is kept there.</source>
        <translation>%1 no es una carpeta propia de este usuario, así que no se guarda nada en ella.</translation>
    </message>
    <message>
        <source>The output cannot be cut short (%1): another program may hold it open or mapped, as a viewer may. It was left as it was.</source>
        <translation>No se puede acortar la salida (%1): puede que otro programa la tenga abierta o asignada en memoria, como hace un visor. Se dejó como estaba.</translation>
    </message>
    <message>
        <source>Another build, or another program, has the output open at this moment, so it was left as it was. Build again once it has let the output go.</source>
        <translation>Otra compilación, u otro programa, tiene la salida abierta en este momento, así que se dejó como estaba. Vuelva a compilar cuando la haya soltado.</translation>
    </message>
    <message>
        <source>The earlier output could not be copied aside before it is written over (%1), so it was left as it was.</source>
        <translation>No se pudo copiar aparte la salida anterior antes de sobrescribirla (%1), así que se dejó como estaba.</translation>
    </message>
    <message>
        <source>The earlier output cannot be read, so it cannot be copied aside before it is written over; it was left as it was.</source>
        <translation>La salida anterior no se puede leer, así que no se puede copiar aparte antes de sobrescribirla; se dejó como estaba.</translation>
    </message>
    <message>
        <source>The output&apos;s owner, group or access list cannot be given to a new file, and the output cannot be written in place either, so it was left as it was.</source>
        <translation>El propietario, el grupo o la lista de acceso de la salida no se pueden dar a un archivo nuevo, y tampoco se puede escribir la salida en su lugar, así que se dejó como estaba.</translation>
    </message>
    <message>
        <source>%1 has more than one name and is in a shared folder, where it can only be written in place, so it is not written over.</source>
        <translation>%1 tiene más de un nombre y está en una carpeta compartida, donde solo se podría escribir en su lugar, así que no se sobrescribe.</translation>
    </message>
    <message>
        <source>The program was asked to stop, so the build was cancelled.</source>
        <translation>Se pidió al programa que terminara, así que se canceló la generación.</translation>
    </message>
    <message>
        <source>%1 is not a folder on a drive or a network share: the system reads it as a device, or as a volume that has no drive letter or folder.</source>
        <translation>%1 no es una carpeta de una unidad ni de un recurso compartido de red: el sistema lo lee como un dispositivo o como un volumen sin letra de unidad ni carpeta.</translation>
    </message>
    <message>
        <source>%1 is not a folder: behind \\?\ every character belongs to a name, and no name may hold “/”.</source>
        <translation>%1 no es una carpeta: tras \\?\ cada carácter pertenece a un nombre, y ningún nombre puede contener «/».</translation>
    </message>
    <message>
        <source>The file name is too long: at most %1 characters are possible here.</source>
        <translation>El nombre de archivo es demasiado largo: aquí caben como máximo %1 caracteres.</translation>
    </message>
    <message>
        <source>%1 is a link that another user made in a shared folder, so it is not followed.</source>
        <translation>%1 es un enlace que otro usuario creó en una carpeta compartida, así que no se sigue.</translation>
    </message>
    <message>
        <source>%1 belongs to another user and is in a shared folder, so it is not written over.</source>
        <translation>%1 pertenece a otro usuario y está en una carpeta compartida, así que no se sobrescribe.</translation>
    </message>
    <message>
        <source>%1 is a link to a file a program holds open, so it is not followed.</source>
        <translation>%1 es un enlace a un archivo que un programa tiene abierto, así que no se sigue.</translation>
    </message>
    <message>
        <source>The system ran out of resources while reading %1: %2</source>
        <translation>El sistema se quedó sin recursos al leer %1: %2</translation>
    </message>
    <message>
        <source>Only the first %1 MiB were read: the system gives this file no size of its own, so it may have no end</source>
        <translation>Solo se leyeron los primeros %1 MiB: el sistema no da a este archivo un tamaño propio, así que puede no tener fin</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>No se pudo escribir %1: %2</translation>
    </message>
    <message>
        <source>File browser</source>
        <translation>Explorador de archivos</translation>
    </message>
    <message>
        <source>Files to join</source>
        <translation>Archivos para unir</translation>
    </message>
    <message>
        <source>Build progress</source>
        <translation>Progreso de la generación</translation>
    </message>
    <message>
        <source>Filename must not end with a dot: Windows would leave the dot out.</source>
        <translation>El nombre de archivo no debe terminar en punto: Windows omitiría el punto.</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>A row&apos;s place in the file list after a move, as in &quot;2 of 5&quot;.</extracomment>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Files added: %1. Files in the list: %2.</source>
        <translation>Archivos añadidos: %1. Archivos en la lista: %2.</translation>
    </message>
    <message>
        <source>Paths passed over: %1.</source>
        <translation>Rutas omitidas: %1.</translation>
    </message>
    <message>
        <source>Files removed: %1. Files left: %2.</source>
        <translation>Archivos eliminados: %1. Archivos restantes: %2.</translation>
    </message>
    <message>
        <source>JSON array of paths</source>
        <translation>Array JSON de rutas</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>File Folder</source>
        <extracomment>A folder&apos;s type in the file browser, as Windows Explorer names it.</extracomment>
        <translation>Carpeta de archivos</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Unidad</translation>
    </message>
    <message>
        <source>Alias</source>
        <extracomment>A link to another file, as macOS names it.</extracomment>
        <translation>Alias</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <extracomment>A link to another file.</extracomment>
        <translation>Acceso directo</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Desconocido</translation>
    </message>
    <message>
        <source>%1 File</source>
        <extracomment>The type of a file known by its suffix alone, as in &quot;txt File&quot;.</extracomment>
        <translation>Archivo %1</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Kind</source>
        <extracomment>The type column&apos;s header on macOS.</extracomment>
        <translation>Clase</translation>
    </message>
    <message>
        <source>Date Modified</source>
        <translation>Última modificación</translation>
    </message>
    <message>
        <source>null</source>
        <translation>nulo</translation>
    </message>
    <message>
        <source>character tabulation</source>
        <translation>tabulación de caracteres</translation>
    </message>
    <message>
        <source>line feed</source>
        <translation>avance de línea</translation>
    </message>
    <message>
        <source>carriage return</source>
        <translation>retorno de carro</translation>
    </message>
    <message>
        <source>escape</source>
        <translation>escape</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>suprimir</translation>
    </message>
    <message>
        <source>next line</source>
        <translation>línea siguiente</translation>
    </message>
    <message>
        <source>no-break space</source>
        <translation>espacio sin separación</translation>
    </message>
    <message>
        <source>soft hyphen</source>
        <translation>guion virtual</translation>
    </message>
    <message>
        <source>combining grapheme joiner</source>
        <translation>unión de grafemas combinante</translation>
    </message>
    <message>
        <source>Arabic letter mark</source>
        <translation>marca de letra árabe</translation>
    </message>
    <message>
        <source>Hangul choseong filler</source>
        <translation>relleno de choseong hangul</translation>
    </message>
    <message>
        <source>Hangul jungseong filler</source>
        <translation>relleno de jungseong hangul</translation>
    </message>
    <message>
        <source>Ogham space mark</source>
        <translation>marca de espacio ogam</translation>
    </message>
    <message>
        <source>Mongolian vowel separator</source>
        <translation>separador de vocales mongol</translation>
    </message>
    <message>
        <source>en quad</source>
        <translation>cuadratín medio</translation>
    </message>
    <message>
        <source>em quad</source>
        <translation>cuadratín</translation>
    </message>
    <message>
        <source>en space</source>
        <translation>espacio medio</translation>
    </message>
    <message>
        <source>em space</source>
        <translation>espacio de cuadratín</translation>
    </message>
    <message>
        <source>three-per-em space</source>
        <translation>espacio de un tercio de cuadratín</translation>
    </message>
    <message>
        <source>four-per-em space</source>
        <translation>espacio de un cuarto de cuadratín</translation>
    </message>
    <message>
        <source>six-per-em space</source>
        <translation>espacio de un sexto de cuadratín</translation>
    </message>
    <message>
        <source>figure space</source>
        <translation>espacio de cifra</translation>
    </message>
    <message>
        <source>punctuation space</source>
        <translation>espacio de puntuación</translation>
    </message>
    <message>
        <source>thin space</source>
        <translation>espacio fino</translation>
    </message>
    <message>
        <source>hair space</source>
        <translation>espacio ultrafino</translation>
    </message>
    <message>
        <source>zero width space</source>
        <translation>espacio de anchura cero</translation>
    </message>
    <message>
        <source>zero width non-joiner</source>
        <translation>no unión de anchura cero</translation>
    </message>
    <message>
        <source>zero width joiner</source>
        <translation>unión de anchura cero</translation>
    </message>
    <message>
        <source>left-to-right mark</source>
        <translation>marca de izquierda a derecha</translation>
    </message>
    <message>
        <source>right-to-left mark</source>
        <translation>marca de derecha a izquierda</translation>
    </message>
    <message>
        <source>line separator</source>
        <translation>separador de línea</translation>
    </message>
    <message>
        <source>paragraph separator</source>
        <translation>separador de párrafo</translation>
    </message>
    <message>
        <source>left-to-right embedding</source>
        <translation>incrustación de izquierda a derecha</translation>
    </message>
    <message>
        <source>right-to-left embedding</source>
        <translation>incrustación de derecha a izquierda</translation>
    </message>
    <message>
        <source>pop directional formatting</source>
        <translation>fin de formato direccional</translation>
    </message>
    <message>
        <source>left-to-right override</source>
        <translation>forzado de izquierda a derecha</translation>
    </message>
    <message>
        <source>right-to-left override</source>
        <translation>forzado de derecha a izquierda</translation>
    </message>
    <message>
        <source>narrow no-break space</source>
        <translation>espacio estrecho sin separación</translation>
    </message>
    <message>
        <source>medium mathematical space</source>
        <translation>espacio matemático medio</translation>
    </message>
    <message>
        <source>word joiner</source>
        <translation>unión de palabras</translation>
    </message>
    <message>
        <source>function application</source>
        <translation>aplicación de función</translation>
    </message>
    <message>
        <source>invisible times</source>
        <translation>multiplicación invisible</translation>
    </message>
    <message>
        <source>invisible separator</source>
        <translation>separador invisible</translation>
    </message>
    <message>
        <source>invisible plus</source>
        <translation>suma invisible</translation>
    </message>
    <message>
        <source>left-to-right isolate</source>
        <translation>aislamiento de izquierda a derecha</translation>
    </message>
    <message>
        <source>right-to-left isolate</source>
        <translation>aislamiento de derecha a izquierda</translation>
    </message>
    <message>
        <source>first strong isolate</source>
        <translation>aislamiento del primer fuerte</translation>
    </message>
    <message>
        <source>pop directional isolate</source>
        <translation>fin de aislamiento direccional</translation>
    </message>
    <message>
        <source>mathematical left white square bracket</source>
        <translation>corchete blanco matemático izquierdo</translation>
    </message>
    <message>
        <source>ideographic space</source>
        <translation>espacio ideográfico</translation>
    </message>
    <message>
        <source>Hangul filler</source>
        <translation>relleno hangul</translation>
    </message>
    <message>
        <source>zero width no-break space</source>
        <translation>espacio sin separación de anchura cero</translation>
    </message>
    <message>
        <source>halfwidth Hangul filler</source>
        <translation>relleno hangul de media anchura</translation>
    </message>
    <message>
        <source>variation selector %1</source>
        <translation>selector de variación %1</translation>
    </message>
    <message>
        <source>tag character</source>
        <translation>carácter de etiqueta</translation>
    </message>
    <message>
        <source>control character</source>
        <translation>carácter de control</translation>
    </message>
    <message>
        <source>format character</source>
        <translation>carácter de formato</translation>
    </message>
    <message>
        <source>unpaired surrogate</source>
        <translation>suplente sin pareja</translation>
    </message>
    <message>
        <source>space</source>
        <translation>espacio</translation>
    </message>
    <message>
        <source>invisible character</source>
        <translation>carácter invisible</translation>
    </message>
</context>
</TS>
