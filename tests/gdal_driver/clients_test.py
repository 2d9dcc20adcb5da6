"""GDAL's clients, none of them ours, on line data bases and on linebase's
exports: ogrinfo and ogr2ogr of gdal-bin, python3-gdal and GeoPandas (through
fiona), each loading the LineBase plugin from GDAL_DRIVER_PATH. Run by CTest
with Debian's python3; LINEBASE and MAKE_SAMPLE name the built programs."""

import filecmp
import os
import subprocess
import tempfile
import unittest

from osgeo import gdal, ogr

gdal.UseExceptions()

LINEBASE = os.environ["LINEBASE"]
MAKE_SAMPLE = os.environ["MAKE_SAMPLE"]


def run(*command, cwd):
    """The command's standard output; its failure fails the test."""
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)}: status {done.returncode}\n{done.stdout}{done.stderr}")
    return done.stdout + done.stderr


def same_base(folder, a, b):
    return all(filecmp.cmp(os.path.join(folder, a + ext), os.path.join(folder, b + ext), shallow=False)
               for ext in (".NDX", ".LSF"))


class Sample(unittest.TestCase):
    """The sample bases: COAST (drawing, 5 lines, one of them of piece code
    450 with two rings) and KCOAST (map)."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        subprocess.run([MAKE_SAMPLE, self.dir], check=True, capture_output=True)

    def tearDown(self):
        self.folder.cleanup()

    def test_ogrinfo_shows_one_layer_a_feature_a_line(self):
        for given, crs in (("COAST.NDX", "(unknown)"), ("KCOAST.LSF", 'ID["EPSG",4326]'), ("KCOAST", None)):
            with self.subTest(given):
                shown = run("ogrinfo", "-so", "-al", given, cwd=self.dir)
                self.assertIn("using driver `LineBase' successful", shown)
                self.assertIn("Feature Count: 5", shown)
                self.assertIn("LINEBASE_VARIANT=", shown)
                self.assertIn("LINEBASE_HEADER_BLOCK=", shown)
                self.assertIn("LINEBASE_CONTROL_POINTS=", shown)
                for field in ("line: Integer", "code: Real", "kind: String", "aux1: Real", "aux2: Real"):
                    self.assertIn(field, shown)
                if crs:
                    self.assertIn(crs, shown)
        piece = run("ogrinfo", "-q", "-al", "COAST", "-where", "kind = 'piece'", cwd=self.dir)
        self.assertIn("OGRFeature(COAST):3", piece)
        self.assertIn("MULTILINESTRING ((", piece)
        self.assertEqual(piece.count("OGRFeature("), 1)

    def test_ogr2ogr_to_a_geopackage_and_back_byte_for_byte(self):
        for base, variant in (("COAST", "drawing"), ("KCOAST", "map")):
            with self.subTest(base):
                run("ogr2ogr", "-f", "GPKG", f"{base}.gpkg", f"{base}.NDX", cwd=self.dir)
                run("ogr2ogr", "-f", "LineBase", f"{base}2.NDX", f"{base}.gpkg", "-dsco", f"VARIANT={variant}",
                    cwd=self.dir)
                self.assertTrue(same_base(self.dir, base, f"{base}2"))
                # linebase export's GeoPackage, back through the driver.
                run(LINEBASE, "export", base, f"{base}-export.gpkg", cwd=self.dir)
                run("ogr2ogr", "-f", "LineBase", f"{base}3.NDX", f"{base}-export.gpkg", "-dsco",
                    f"VARIANT={variant}", cwd=self.dir)
                self.assertTrue(same_base(self.dir, base, f"{base}3"))

    def test_a_flatgeobuf_export_reprojects(self):
        # The extra feature of older exports, a LineString of NaN, failed this
        # and left an empty GeoPackage.
        run(LINEBASE, "export", "KCOAST", "kcoast.fgb", cwd=self.dir)
        run("ogr2ogr", "-t_srs", "EPSG:3857", "mercator.gpkg", "kcoast.fgb", cwd=self.dir)
        shown = run("ogrinfo", "-so", "-al", "mercator.gpkg", cwd=self.dir)
        self.assertIn("Feature Count: 5", shown)
        # ... and so does the base itself, through the driver.
        run("ogr2ogr", "-t_srs", "EPSG:3857", "mercator2.gpkg", "KCOAST.NDX", cwd=self.dir)
        self.assertIn("Feature Count: 5", run("ogrinfo", "-so", "-al", "mercator2.gpkg", cwd=self.dir))

    def test_geojson_of_an_export_made_by_ogr2ogr_imports(self):
        # It failed with 'feature 1 has no property "code"'.
        for export in ("coast.gpkg", "coast.fgb"):
            with self.subTest(export):
                run(LINEBASE, "export", "COAST", export, cwd=self.dir)
                run("ogr2ogr", "-f", "GeoJSON", export + ".geojson", export, cwd=self.dir)
                said = run(LINEBASE, "import", export + ".geojson", "COPY", "--drawing", "--overwrite", cwd=self.dir)
                # GDAL's GeoJSON keeps no layer metadata: the header is said to be lost.
                self.assertIn("carries no header block and no control points", said)
                self.assertEqual(run(LINEBASE, "dump", "COPY", cwd=self.dir).split("\n")[1:],
                                 run(LINEBASE, "dump", "COAST", cwd=self.dir).split("\n")[1:])

    def test_features_reordered_by_ogr2ogr_import_in_their_line_order(self):
        # ogr2ogr to FlatGeobuf sorts the features along its spatial index.
        run(LINEBASE, "export", "COAST", "coast.gpkg", cwd=self.dir)
        run("ogr2ogr", "-f", "FlatGeobuf", "sorted.fgb", "coast.gpkg", cwd=self.dir)
        sorted_fgb = ogr.Open(os.path.join(self.dir, "sorted.fgb"))
        lines = [f.GetField("line") for f in sorted_fgb.GetLayer(0)]
        self.assertNotEqual(lines, sorted(lines))
        said = run(LINEBASE, "import", "sorted.fgb", "COPY", "--drawing", cwd=self.dir)
        self.assertIn("the features came out of the order of their field line", said)
        self.assertIn("carries no header block and no control points", said)
        self.assertEqual(run(LINEBASE, "dump", "COPY", cwd=self.dir).split("\n")[1:],
                         run(LINEBASE, "dump", "COAST", cwd=self.dir).split("\n")[1:])

    def test_python_gdal_reads_and_filters_a_base(self):
        dataset = gdal.OpenEx(os.path.join(self.dir, "KCOAST.NDX"), gdal.OF_VECTOR)
        self.assertEqual(dataset.GetDriver().ShortName, "LineBase")
        layer = dataset.GetLayer(0)
        self.assertEqual(layer.GetFeatureCount(), 5)
        self.assertEqual([f.GetFID() for f in layer], [1, 2, 3, 4, 5])
        self.assertEqual(layer.GetSpatialRef().GetAuthorityCode(None), "4326")
        west, east, south, north = layer.GetExtent()
        self.assertTrue(-76 < west < east < -74 and 38 < south < north < 41)
        layer.SetAttributeFilter("kind = 'piece'")
        pieces = list(layer)
        self.assertEqual(len(pieces), 1)
        self.assertEqual(pieces[0].GetGeometryRef().GetGeometryName(), "MULTILINESTRING")
        layer.SetAttributeFilter(None)
        layer.SetSpatialFilterRect(west, south, west + 0.01, south + 0.01)
        self.assertLess(len(list(layer)), 5)

    def test_geopandas_reads_a_base_as_a_geodataframe(self):
        import fiona
        import geopandas

        # fiona opens only the drivers it is told of.
        fiona.supported_drivers["LineBase"] = "r"
        frame = geopandas.read_file(os.path.join(self.dir, "KCOAST.NDX"))
        self.assertEqual(len(frame), 5)
        self.assertEqual(list(frame.columns), ["line", "code", "kind", "aux1", "aux2", "geometry"])
        self.assertEqual(frame.crs.to_epsg(), 4326)
        self.assertEqual(list(frame["line"]), [1, 2, 3, 4, 5])
        self.assertEqual(set(frame.geom_type), {"LineString", "MultiLineString"})
        drawing = geopandas.read_file(os.path.join(self.dir, "COAST.NDX"))
        self.assertIsNone(drawing.crs)
        self.assertEqual(drawing.loc[drawing["kind"] == "piece", "geometry"].iloc[0].geom_type, "MultiLineString")


if __name__ == "__main__":
    unittest.main()
