import { describe, expect, it } from 'vitest';
import { brDateToIso, isoToBrDate, maskBrDate } from './brDate';

describe('brDateToIso', () => {
  it.each([
    ['31/12/2024', '2024-12-31'],
    ['  01/01/1900 ', '1900-01-01'],
    ['29/02/2024', '2024-02-29'],
    ['29/02/2023', null],
    ['31/02/2024', null],
    ['31/04/2024', null],
    ['00/01/2024', null],
    ['15/13/2024', null],
    ['31/12/1899', null],
    ['1/12/2024', null],
    ['31-12-2024', null],
    ['31/12/2024x', null],
    ['', null],
  ])('%j → %j', (text, iso) => {
    expect(brDateToIso(text)).toBe(iso);
  });
});

describe('isoToBrDate', () => {
  it.each([
    ['2024-12-31', '31/12/2024'],
    ['2024-1-31', ''],
    ['2024-12-31T10:00:00', ''],
    ['', ''],
  ])('%j → %j', (iso, text) => {
    expect(isoToBrDate(iso)).toBe(text);
  });
});

describe('maskBrDate', () => {
  it.each([
    ['', ''],
    ['3', '3'],
    ['31', '31'],
    ['311', '31/1'],
    ['3112', '31/12'],
    ['31122', '31/12/2'],
    ['3112202', '31/12/202'],
    ['31/12/2024', '31/12/2024'],
    ['31a12b2024999', '31/12/2024'],
  ])('%j → %j', (typed, masked) => {
    expect(maskBrDate(typed)).toBe(masked);
  });
});
