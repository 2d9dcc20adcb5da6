#pragma once

// GDAL's vector driver LineBase: a line data base (BASE.NDX, BASE.LSF) as one
// layer of a feature a line, for every GDAL client (ogrinfo, ogr2ogr, QGIS,
// GeoPandas), and a new base written from any layer (ogr2ogr -f LineBase
// OUT.NDX IN -dsco VARIANT=map|drawing) by the rules of linebase import.
// Built as the plugin gdal_LineBase.so, which GDAL finds through
// GDAL_DRIVER_PATH; a program (a test) may also register it itself.

extern "C" {

// Registers the driver, once; the entry point GDAL asks a plugin for.
__attribute__((visibility("default"))) void GDALRegister_LineBase();
}
