<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>MainWindow</name>
    <message>
        <source>Clear</source>
        <translation>Limpiar (desde el disco)</translation>
    </message>
</context>
</TS>
