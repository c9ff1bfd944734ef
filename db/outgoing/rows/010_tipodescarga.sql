-- The CTM A regularisations were once stored under the short discharge type.
update salidas set tipodescarga = 'CTMAPAA' where tipodescarga = 'CTMA';
