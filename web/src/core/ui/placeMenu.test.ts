import { describe, expect, it } from 'vitest';
import { placeMenu } from './placeMenu';

const viewport = { width: 1000, height: 800 };
const menu = { width: 200, height: 300 };

describe('placeMenu at a point', () => {
  it('opens down and right of the point when there is room', () => {
    expect(placeMenu({ x: 100, y: 100 }, menu, viewport)).toEqual({ left: 100, top: 100 });
  });

  it('opens to the left and upwards near the right and bottom edges', () => {
    expect(placeMenu({ x: 950, y: 700 }, menu, viewport)).toEqual({ left: 750, top: 400 });
  });

  it('keeps the margin when flipping would leave the window', () => {
    // Flipped left it would start at -50, flipped up at -150.
    expect(placeMenu({ x: 150, y: 150 }, menu, { width: 300, height: 400 })).toEqual({ left: 8, top: 8 });
  });

  it('puts a menu taller than the window at the top margin with a scroll limit', () => {
    expect(placeMenu({ x: 100, y: 500 }, { width: 200, height: 900 }, viewport)).toEqual({
      left: 100,
      top: 8,
      maxHeight: 784,
    });
  });
});

describe('placeMenu against a rectangle', () => {
  const button = (top: number, left = 100) => ({ left, top, width: 80, height: 32 });

  it('opens below with the gap when it fits', () => {
    expect(placeMenu(button(100), menu, viewport)).toEqual({ left: 100, top: 136 });
  });

  it('aligns the right edges with align end and stays inside the margin', () => {
    expect(placeMenu(button(100), menu, viewport, { align: 'end' })).toEqual({ left: 8, top: 136 });
    expect(placeMenu(button(100, 500), menu, viewport, { align: 'end' })).toEqual({ left: 380, top: 136 });
    expect(placeMenu(button(100, 950), menu, viewport)).toEqual({ left: 792, top: 136 });
  });

  it('opens above a button near the bottom when there is room there', () => {
    expect(placeMenu(button(700), menu, viewport)).toEqual({ left: 100, top: 396 });
  });

  it('prefers the roomier side when it fits on both', () => {
    // Fits above (room 388) and below (room 356): above has more room.
    expect(placeMenu(button(400), menu, viewport)).toEqual({ left: 100, top: 96 });
    // Room below 436 beats room above 308.
    expect(placeMenu(button(320), menu, viewport)).toEqual({ left: 100, top: 356 });
  });

  it('opens on the roomier side limited to its room when neither side fits', () => {
    const tall = { width: 200, height: 500 };
    // Below: 800 - 8 - 336 = 456 of room; above: 300 - 4 - 8 = 288.
    expect(placeMenu(button(300), tall, viewport)).toEqual({ left: 100, top: 336, maxHeight: 456 });
    // Below: 800 - 8 - 536 = 256; above: 500 - 4 - 8 = 488.
    expect(placeMenu(button(500), tall, viewport)).toEqual({ left: 100, top: 8, maxHeight: 488 });
  });

  it('never gives a negative scroll limit', () => {
    const offscreen = { left: 100, top: -50, width: 80, height: 900 };
    expect(placeMenu(offscreen, menu, viewport)).toEqual({ left: 100, top: 854, maxHeight: 0 });
  });

  it('treats a DOMRect-like box as a rectangle even though it has x and y', () => {
    const rect = { x: 100, y: 100, left: 100, top: 100, width: 80, height: 32 };
    expect(placeMenu(rect, menu, viewport)).toEqual({ left: 100, top: 136 });
  });
});
