import { Navigate } from 'react-router';
import { useSessionStore } from '../../session/sessionStore';
import { SoftphoneHome } from '../home/SoftphoneHome';
import { homeRedirectTarget } from './featureHomePaths';

export function HomeRedirect() {
  const features = useSessionStore((s) => s.features);
  const target = homeRedirectTarget(Array.isArray(features) ? features : []);
  return target ? <Navigate to={target} replace /> : <SoftphoneHome mode="recents" />;
}
