-- The design of the company's VUCEM data (the single window's records of the firm's
-- declarations). A company keeps it in the schema that datosgenerales.basevucem names; schema
-- maintenance maps this one onto it.
create schema if not exists vucem;
