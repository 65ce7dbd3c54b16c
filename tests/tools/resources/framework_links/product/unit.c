int fixture_unit_product;
