import logoUrl from '../assets/quilmo-logo.png';

export const APP_PRODUCT_NAME = 'Quilmo Desktop';
export const APP_VERSION = '3.43.2';
export const CLIENT_TYPE = 'desktop';
export const LOGO_URL: string = logoUrl;
